/*
 * Connects the game's backend calls to the HTTP API. A request's callback reduces the JSON
 * response to a plain game answer, and toMain() then posts the caller's function to the engine
 * with that answer. Errors travel as JSON text inside the answer, so `done` is called for failures
 * as well. The shared flag open_ keeps posted functions from running once the adapter is
 * destroyed.
 */
#include "app/http_backend.h"

namespace app {

namespace {
// The first match wins: a transport error, then the body's own "error" value, then the bare
// status. A 503 without a usable body gives {"error":{"status":503}}.
std::string errorsText(const pc::http::HttpJsonResponse& r) {
  if (!r.error.empty()) return nlohmann::json{{"error", {{"transport", r.error}}}}.dump();
  if (r.body.is_object() && r.body.contains("error")) return nlohmann::json{{"error", r.body["error"]}}.dump();
  return nlohmann::json{{"error", {{"status", r.status}}}}.dump();
}

// Strings are taken as they are, because dump() would put quotes around them. The number 12
// becomes "12", true becomes "true", and a nested object becomes its JSON text.
std::string valueText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  return v.dump();
}
}  // namespace

// A name that is missing or not a string leaves its field at the default; the answer still counts
// as a success.
game::BackendAuthAnswer authAnswerFrom(const pc::http::HttpJsonResponse& r) {
  game::BackendAuthAnswer a;
  if (!r.ok()) {
    a.hasErrors = true;
    a.errorsJson = errorsText(r);
    return a;
  }
  if (r.body.is_object() && r.body.contains("displayName") && r.body["displayName"].is_string())
    a.displayName = r.body["displayName"].get<std::string>();
  if (r.body.is_object() && r.body.contains("userName") && r.body["userName"].is_string())
    a.userName = r.body["userName"].get<std::string>();
  return a;
}

game::BackendLeaderboardAnswer leaderboardAnswerFrom(const pc::http::HttpJsonResponse& r) {
  game::BackendLeaderboardAnswer a;
  // A successful response without an "entries" array is an error too; unless its body has an
  // "error", the text then carries just the status, such as 200.
  if (!r.ok() || !r.body.is_object() || !r.body.contains("entries") || !r.body["entries"].is_array()) {
    a.hasErrors = true;
    a.errorsJson = errorsText(r);
    return a;
  }
  for (const auto& e : r.body["entries"]) {
    if (!e.is_object()) continue;
    game::BackendEntry entry;
    // A key is matched together with its type: "rank": 3 fills entry.rank, while "rank": "3" ends
    // up among the attributes as text, like the fields not known here.
    for (auto it = e.begin(); it != e.end(); ++it) {
      if (it.key() == "userName" && it->is_string())
        entry.userName = it->get<std::string>();
      else if (it.key() == "rank" && it->is_number_integer())
        entry.rank = it->get<int>();
      else
        entry.attributes[it.key()] = valueText(*it);
    }
    a.entries.push_back(std::move(entry));
  }
  return a;
}

HttpBackend::HttpBackend(pc::Engine& engine, const std::string& baseUrl, std::string deviceId)
    : engine_(engine), deviceId_(std::move(deviceId)) {
  pc::http::HttpJsonClientOptions o;
  o.baseUrl = baseUrl;
  api_ = std::make_unique<pc::http::BackendApi>(o);
}

// The flag is cleared first, so functions already posted do nothing when the engine gets to them.
// The worker is joined while the members its callbacks use through `this` still exist.
HttpBackend::~HttpBackend() {
  *open_ = false;
  api_.reset();  // joins the worker; late answers find the adapter closed
}

// The posted function carries its own copy of open_ and does not touch `this`, so it may outlive
// the adapter. The flag is read when the function runs, not when it is posted.
void HttpBackend::toMain(std::function<void()> fn) {
  auto open = open_;
  pc::Engine* e = &engine_;
  e->post([open, fn = std::move(fn)] {
    if (*open) fn();
  });
}

void HttpBackend::onAvailable(std::function<void(bool)> fn) {
  api_->available([this, fn](pc::http::HttpJsonResponse r) {
    bool ok = r.ok();
    toMain([fn, ok] { fn(ok); });
  });
}

void HttpBackend::authenticateDevice(std::function<void(const game::BackendAuthAnswer&)> done) {
  api_->authenticateDevice(deviceId_, [this, done](pc::http::HttpJsonResponse r) {
    auto a = authAnswerFrom(r);
    toMain([done, a] { done(a); });
  });
}

void HttpBackend::authenticate(const std::string& userName, const std::string& password,
                               std::function<void(const game::BackendAuthAnswer&)> done) {
  api_->authenticate(userName, password, [this, done](pc::http::HttpJsonResponse r) {
    auto a = authAnswerFrom(r);
    toMain([done, a] { done(a); });
  });
}

void HttpBackend::registerPlayer(const std::string& displayName, const std::string& userName,
                                 const std::string& password,
                                 std::function<void(const game::BackendAuthAnswer&)> done) {
  api_->registerPlayer(displayName, userName, password, [this, done](pc::http::HttpJsonResponse r) {
    auto a = authAnswerFrom(r);
    toMain([done, a] { done(a); });
  });
}

void HttpBackend::logEvent(const std::string& eventKey, const std::map<std::string, std::string>& attributes,
                           std::function<void(const game::BackendEventAnswer&)> done) {
  api_->logEvent(eventKey, attributes, [this, done](pc::http::HttpJsonResponse r) {
    // The error text stays empty on success, so it has meaning only together with the first field.
    game::BackendEventAnswer a{!r.ok(), r.ok() ? std::string() : errorsText(r)};
    toMain([done, a] { done(a); });
  });
}

void HttpBackend::leaderboard(const std::string& shortCode, int entryCount,
                              std::function<void(const game::BackendLeaderboardAnswer&)> done) {
  api_->leaderboard(shortCode, entryCount, [this, done](pc::http::HttpJsonResponse r) {
    auto a = leaderboardAnswerFrom(r);
    toMain([done, a] { done(a); });
  });
}

}  // namespace app
