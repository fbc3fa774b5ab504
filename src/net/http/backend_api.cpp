/*
 * Turns each backend call into one request queued on client_, whose answer goes to the caller's
 * callback. Login and registration route that callback through keepToken, which stores the token
 * that logEvent later sends. The mutex guards token_ because answers can arrive on another thread
 * than the calls.
 */
#include "net/http/backend_api.h"

#include "base/strings.h"

namespace pc::http {

BackendApi::BackendApi(HttpJsonClientOptions options) : client_(std::move(options)) {}

void BackendApi::available(HttpJsonCallback done) { client_.get("/healthz", std::move(done)); }

void BackendApi::authenticateDevice(const std::string& deviceId, HttpJsonCallback done) {
  // `done` is passed on unwrapped, so a device sign-in leaves the stored token as it was.
  client_.post("/v1/auth/device", {{"deviceId", deviceId}}, std::move(done));
}

void BackendApi::authenticate(const std::string& userName, const std::string& password, HttpJsonCallback done) {
  client_.post("/v1/auth/login", {{"userName", userName}, {"password", password}}, keepToken(std::move(done)));
}

void BackendApi::registerPlayer(const std::string& displayName, const std::string& userName,
                                const std::string& password, HttpJsonCallback done) {
  client_.post("/v1/auth/register", {{"displayName", displayName}, {"userName", userName}, {"password", password}},
               keepToken(std::move(done)));
}

void BackendApi::logEvent(const std::string& eventKey, const std::map<std::string, std::string>& attributes,
                          HttpJsonCallback done) {
  std::map<std::string, std::string> headers;
  // Read when the event is queued, not when it is sent: an event queued before a login is answered
  // keeps the older token or none.
  std::string bearer = token();
  if (!bearer.empty()) headers["Authorization"] = "Bearer " + bearer;
  client_.post("/v1/events", {{"eventKey", eventKey}, {"attributes", attributes}}, std::move(done), std::move(headers));
}

void BackendApi::leaderboard(const std::string& shortCode, int entryCount, HttpJsonCallback done) {
  client_.get("/v1/leaderboards/" + pc::urlEncode(shortCode) + "?entryCount=" + std::to_string(entryCount),
              std::move(done));
}

std::string BackendApi::token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

HttpJsonCallback BackendApi::keepToken(HttpJsonCallback done) {
  return [this, done = std::move(done)](HttpJsonResponse response) {
    // A failed answer, or one without a string token, keeps the previous token; the type check
    // also keeps get from throwing.
    if (response.ok() && response.body.is_object() && response.body.contains("authToken") &&
        response.body["authToken"].is_string()) {
      // The lock ends with this block, before `done` runs, so the callback can call token() or
      // logEvent without deadlock and already sees the new token.
      std::lock_guard lock(mutex_);
      token_ = response.body["authToken"].get<std::string>();
    }
    if (done) done(std::move(response));
  };
}

}  // namespace pc::http
