#include "backend/api.h"

#include "backend/tokens.h"
#include "backend/validation.h"
#include "backend/web_assets.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

namespace backend {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxPasswordBytes = 256;
constexpr size_t kMaxDeviceIdBytes = 128;
constexpr size_t kMaxAttributes = 16;
constexpr size_t kMaxTokenBytes = 128;
constexpr int kDefaultEntryCount = 100;
constexpr size_t kMaxCachedLists = 32;

// Each worker thread answers one request at a time, so the start time can live per thread.
thread_local Clock::time_point tRequestStart;

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Route routeOf(const httplib::Request& req) {
  const std::string& p = req.path;
  if (p == "/v1/auth/device") return Route::Device;
  if (p == "/v1/auth/register") return Route::Register;
  if (p == "/v1/auth/login") return Route::Login;
  if (p == "/v1/events") return Route::Events;
  if (p.rfind("/v1/leaderboards/", 0) == 0) return p.size() > 5 && p.ends_with("/rank") ? Route::Rank : Route::Leaderboard;
  if (p == "/healthz") return Route::Health;
  if (p == "/metrics") return Route::Metrics;
  if (findWebAsset(p)) return Route::Page;
  return Route::Other;
}

void sendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void sendInputError(httplib::Response& res, const InputError& e) { sendError(res, 400, e.code, e.message, e.field); }

const char* defaultCode(int status) {
  switch (status) {
  case 400: return "BAD_REQUEST";
  case 401: return "NOT_AUTHENTICATED";
  case 403: return "FORBIDDEN";
  case 404: return "NOT_FOUND";
  case 405: return "METHOD_NOT_ALLOWED";
  case 413: return "BODY_TOO_LARGE";
  case 414: return "URI_TOO_LONG";
  case 429: return "RATE_LIMITED";
  case 503: return "UNAVAILABLE";
  default: return status >= 500 ? "SERVER_ERROR" : "BAD_REQUEST";
  }
}

// Appends `text` as a JSON string; names are validated UTF-8, so only quotes, backslashes and
// control characters need escapes.
void appendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += fmt::format("\\u{:04x}", c);
    } else {
      out += ch;
    }
  }
  out += '"';
}

// {"shortCode": …, "entries": [{"userName", "rank", <attribute>}]}, written directly: a list of
// 700 is built on every fetch.
std::string entriesJson(const std::string& shortCode, const std::string& attribute,
                        const std::vector<LeaderboardEntry>& entries) {
  std::string out;
  out.reserve(64 + entries.size() * (48 + attribute.size()));
  out += "{\"shortCode\":";
  appendJsonString(out, shortCode);
  out += ",\"entries\":[";
  std::string key;
  appendJsonString(key, attribute);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ',';
    out += "{\"userName\":";
    appendJsonString(out, entries[i].userName);
    out += ",\"rank\":";
    out += std::to_string(entries[i].rank);
    out += ',';
    out += key;
    out += ':';
    out += std::to_string(entries[i].value);
    out += '}';
  }
  out += "]}";
  return out;
}

void storeFailed(httplib::Response& res, const std::string& what, const std::string& error) {
  std::fprintf(stderr, "backend: %s failed: %s\n", what.c_str(), error.c_str());
  sendError(res, 500, "SERVER_ERROR", "the database could not complete the request");
}

} // namespace

void sendError(httplib::Response& res, int status, const std::string& code, const std::string& message,
               const std::string& field) {
  json error = {{"code", code}, {"message", message}};
  if (!field.empty()) error["field"] = field;
  sendJson(res, status, {{"error", error}});
}

Api::Api(const Config& config, Store& store)
    : config_(config), store_(store), hasher_(config.argon2, config.maxConcurrentHashes),
      authLimit_(config.authPerSecond, config.authBurst), requestLimit_(config.requestsPerSecond, config.requestsBurst) {}

const BoardConfig* Api::board(const std::string& shortCode) const {
  for (const auto& b : config_.boards)
    if (b.shortCode == shortCode) return &b;
  return nullptr;
}

void Api::install(httplib::Server& server) {
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    tRequestStart = Clock::now();
    // Browsers may call the API from the allowed origins (the web build of the game).
    std::string origin = req.get_header_value("Origin");
    bool corsAllowed = false;
    for (const auto& allowed : config_.corsOrigins) corsAllowed = corsAllowed || allowed == "*" || allowed == origin;
    if (!origin.empty() && corsAllowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
      if (req.method == "OPTIONS") {
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
        res.status = 204;
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    Route route = routeOf(req);
    bool auth = route == Route::Register || route == Route::Login || route == Route::Device;
    RateLimiter& limiter = auth ? authLimit_ : requestLimit_;
    if (route != Route::Health && route != Route::Metrics && !limiter.allow(req.remote_addr, tRequestStart)) {
      metrics_.rateLimited();
      res.set_header("Retry-After", "1");
      sendError(res, 429, "RATE_LIMITED", "too many requests from this client; retry later");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Every error answer is JSON, including the ones the HTTP layer makes itself (404, 413 …).
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    std::string message = res.status == 404 ? "no such route"
                          : res.status == 413 ? "the request body is too large"
                                              : "the request was refused (HTTP " + std::to_string(res.status) + ")";
    sendError(res, res.status, defaultCode(res.status), message);
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "backend: request failed: %s\n", e.what());
    } catch (...) {
    }
    sendError(res, 500, "SERVER_ERROR", "internal error");
  });
  server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    double seconds = std::chrono::duration<double>(Clock::now() - tRequestStart).count();
    metrics_.record(routeOf(req), res.status, seconds);
    // Paths only: tokens travel in headers and bodies, which are never logged.
    if (config_.accessLog)
      std::fprintf(stderr, "backend: %s %s %s %d %.3fms\n", req.remote_addr.c_str(), req.method.c_str(),
                   req.path.c_str(), res.status, seconds * 1e3);
  });

  server.Post("/v1/auth/device", [this](const auto& req, auto& res) { deviceAuth(req, res); });
  server.Post("/v1/auth/register", [this](const auto& req, auto& res) { registerPlayer(req, res); });
  server.Post("/v1/auth/login", [this](const auto& req, auto& res) { login(req, res); });
  server.Post("/v1/events", [this](const auto& req, auto& res) { logEvent(req, res); });
  server.Get("/v1/leaderboards/([A-Za-z0-9_]{1,64})/rank", [this](const auto& req, auto& res) { playerRank(req, res); });
  server.Get("/v1/leaderboards/([A-Za-z0-9_]{1,64})", [this](const auto& req, auto& res) { leaderboard(req, res); });
  server.Get("/healthz", [this](const auto& req, auto& res) { health(req, res); });
  server.Get("/metrics", [this](const auto& req, auto& res) { metrics(req, res); });
  server.Get("/(|app\\.js|style\\.css)", [](const httplib::Request& req, httplib::Response& res) {
    const WebAsset* asset = findWebAsset(req.path);
    res.set_content(asset->body, asset->contentType);
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-cache");
  });
}

bool Api::issueSession(httplib::Response& res, std::optional<std::int64_t> userId, const std::string& userName,
                       const std::string& deviceId, json answer) {
  std::string token = randomToken();
  std::string hash = sha256Hex(token);
  SessionRecord session{userId, userName, unixNow() + config_.sessionSeconds};
  auto saved = store_.saveSession(hash, session, deviceId);
  if (!saved.ok()) {
    storeFailed(res, "saving a session", saved.error);
    return false;
  }
  sessions_.put(hash, session);
  answer["authToken"] = token;
  sendJson(res, 200, answer);
  return true;
}

void Api::deviceAuth(const httplib::Request& req, httplib::Response& res) {
  json body;
  std::string deviceId;
  if (auto e = parseObject(req.body, body)) return sendInputError(res, *e);
  if (auto e = readName(body, "deviceId", kMaxDeviceIdBytes, deviceId)) return sendInputError(res, *e);
  auto touched = store_.touchDevice(deviceId, unixNow());
  if (!touched.ok()) return storeFailed(res, "recording a device", touched.error);
  issueSession(res, std::nullopt, "", deviceId, {{"displayName", ""}, {"newPlayer", touched.value}});
}

void Api::registerPlayer(const httplib::Request& req, httplib::Response& res) {
  json body;
  std::string displayName, userName, password;
  if (auto e = parseObject(req.body, body)) return sendInputError(res, *e);
  if (auto e = readName(body, "displayName", kMaxNameBytes, displayName)) return sendInputError(res, *e);
  if (auto e = readName(body, "userName", kMaxNameBytes, userName)) return sendInputError(res, *e);
  if (auto e = readSecret(body, "password", static_cast<size_t>(config_.minPasswordLength), kMaxPasswordBytes,
                          password))
    return sendInputError(res, *e);
  auto existing = store_.findUser(userName);
  if (!existing.ok()) return storeFailed(res, "looking up a player", existing.error);
  if (existing.value) return sendError(res, 409, "USERNAME_TAKEN", "this user name is already registered", "userName");
  std::string hash = hasher_.hash(password);
  if (hash.empty()) return sendError(res, 500, "SERVER_ERROR", "password hashing failed");
  auto created = store_.createUser(userName, displayName, hash);
  if (!created.ok()) return storeFailed(res, "registering a player", created.error);
  // Another request may have taken the name between the look-up and the insert.
  if (!created.value) return sendError(res, 409, "USERNAME_TAKEN", "this user name is already registered", "userName");
  issueSession(res, *created.value, userName, "",
               {{"displayName", displayName}, {"userName", userName}, {"newPlayer", true}});
}

void Api::login(const httplib::Request& req, httplib::Response& res) {
  json body;
  std::string userName, password;
  if (auto e = parseObject(req.body, body)) return sendInputError(res, *e);
  if (auto e = readName(body, "userName", kMaxNameBytes, userName)) return sendInputError(res, *e);
  if (auto e = readSecret(body, "password", 1, kMaxPasswordBytes, password)) return sendInputError(res, *e);
  auto user = store_.findUser(userName);
  if (!user.ok()) return storeFailed(res, "looking up a player", user.error);
  bool good = false;
  if (user.value) {
    good = hasher_.verify(user.value->passwordHash, password);
  } else {
    // Unknown names take as long as wrong passwords, so timing does not reveal who is registered.
    hasher_.verifyDummy(password);
  }
  if (!good) return sendError(res, 401, "UNRECOGNISED", "unknown user name or wrong password");
  issueSession(res, user.value->id, user.value->userName, "",
               {{"displayName", user.value->displayName}, {"userName", user.value->userName}, {"newPlayer", false}});
}

void Api::logEvent(const httplib::Request& req, httplib::Response& res) {
  std::string header = req.get_header_value("Authorization");
  if (header.rfind("Bearer ", 0) != 0 || header.size() <= 7 || header.size() > 7 + kMaxTokenBytes)
    return sendError(res, 401, "NOT_AUTHENTICATED", "an Authorization: Bearer token from sign-in is required");
  std::string hash = sha256Hex(header.substr(7));
  auto session = sessions_.find(hash);
  if (!session) {
    auto found = store_.findSession(hash);
    if (!found.ok()) return storeFailed(res, "looking up a session", found.error);
    if (found.value) {
      session = *found.value;
      sessions_.put(hash, *session);
    }
  }
  if (!session || session->expiresAt < unixNow())
    return sendError(res, 401, "NOT_AUTHENTICATED", "the token is unknown or expired; sign in again");
  if (!session->userId)
    return sendError(res, 403, "NOT_A_PLAYER", "device sessions cannot log events; sign in as a player");

  json body;
  std::string eventKey;
  if (auto e = parseObject(req.body, body)) return sendInputError(res, *e);
  if (auto e = readName(body, "eventKey", kMaxNameBytes, eventKey)) return sendInputError(res, *e);
  auto attrs = body.find("attributes");
  if (attrs == body.end() || !attrs->is_object() || attrs->size() > kMaxAttributes)
    return sendError(res, 400, "INVALID_FIELD", "attributes must be an object of at most 16 values", "attributes");
  std::vector<std::pair<const BoardConfig*, std::int64_t>> updates;
  for (const auto& b : config_.boards) {
    if (b.eventKey != eventKey) continue;
    auto it = attrs->find(b.attribute);
    if (it == attrs->end())
      return sendError(res, 400, "INVALID_FIELD", "the event needs the attribute " + b.attribute, "attributes");
    auto value = readDecimal(*it);
    if (!value)
      return sendError(res, 400, "INVALID_FIELD",
                       b.attribute + " must be decimal text of an integer within ±10^15", "attributes." + b.attribute);
    updates.emplace_back(&b, *value);
  }
  if (updates.empty()) return sendError(res, 400, "UNRECOGNISED_EVENT", "no event has the key " + eventKey, "eventKey");
  for (const auto& [key, value] : attrs->items()) {
    bool known = false;
    for (const auto& [b, v] : updates) known = known || b->attribute == key;
    if (!known) return sendError(res, 400, "INVALID_FIELD", "the event has no attribute " + key, "attributes");
  }
  for (const auto& [b, value] : updates) {
    auto stored = store_.submitScore(b->shortCode, *session->userId, session->userName, value, b->mode, unixNow());
    if (!stored.ok()) return storeFailed(res, "storing a score", stored.error);
  }
  sendJson(res, 200, {{"eventKey", eventKey}});
}

void Api::leaderboard(const httplib::Request& req, httplib::Response& res) {
  const BoardConfig* b = board(req.matches[1]);
  if (!b) return sendError(res, 404, "UNKNOWN_LEADERBOARD", "no leaderboard has this short code", "shortCode");
  int count = kDefaultEntryCount;
  if (req.has_param("entryCount")) {
    auto n = parseInteger(req.get_param_value("entryCount"), 1, 1'000'000'000);
    if (!n) return sendError(res, 400, "INVALID_FIELD", "entryCount must be a positive integer", "entryCount");
    count = static_cast<int>(std::min<std::int64_t>(*n, config_.maxEntryCount));
  }
  // Read the version first: a write landing meanwhile makes the cached copy older, never newer.
  auto version = store_.boardVersion(b->shortCode);
  if (version) {
    std::lock_guard lock(listCacheMutex_);
    auto it = listCache_.find({b->shortCode, count});
    if (it != listCache_.end() && it->second.version == *version) {
      res.set_content(it->second.body, "application/json");
      return;
    }
  }
  auto entries = store_.topEntries(b->shortCode, count);
  if (!entries.ok()) return storeFailed(res, "reading a leaderboard", entries.error);
  std::string body = entriesJson(b->shortCode, b->attribute, entries.value);
  if (version) {
    std::lock_guard lock(listCacheMutex_);
    if (listCache_.size() >= kMaxCachedLists) listCache_.clear();
    listCache_[{b->shortCode, count}] = {*version, body};
  }
  res.set_content(std::move(body), "application/json");
}

void Api::playerRank(const httplib::Request& req, httplib::Response& res) {
  const BoardConfig* b = board(req.matches[1]);
  if (!b) return sendError(res, 404, "UNKNOWN_LEADERBOARD", "no leaderboard has this short code", "shortCode");
  std::string userName = req.get_param_value("userName");
  if (userName.empty() || userName.size() > kMaxNameBytes || !isCleanUtf8(userName))
    return sendError(res, 400, "INVALID_FIELD", "userName must be 1 to 64 bytes of text", "userName");
  auto entry = store_.playerEntry(b->shortCode, userName);
  if (!entry.ok()) return storeFailed(res, "reading a rank", entry.error);
  if (!entry.value) return sendError(res, 404, "NO_ENTRY", "this player has no value on the leaderboard", "userName");
  sendJson(res, 200, {{"userName", entry.value->userName}, {"rank", entry.value->rank}, {b->attribute, entry.value->value}});
}

void Api::health(const httplib::Request&, httplib::Response& res) {
  if (store_.healthy()) sendJson(res, 200, {{"status", "ok"}, {"available", true}});
  else sendError(res, 503, "UNAVAILABLE", "the database does not answer");
}

void Api::metrics(const httplib::Request&, httplib::Response& res) {
  std::string extra = "# HELP plumecross_backend_leaderboard_players Players holding a value on a board.\n"
                      "# TYPE plumecross_backend_leaderboard_players gauge\n";
  for (const auto& b : config_.boards)
    extra += fmt::format("plumecross_backend_leaderboard_players{{board=\"{}\"}} {}\n", b.shortCode,
                         store_.boardSize(b.shortCode));
  res.set_content(metrics_.render(extra), "text/plain; version=0.0.4");
}

} // namespace backend
