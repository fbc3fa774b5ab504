/*
 * Answers the backend's HTTP requests: sign-ins, score events, leaderboard reads, health, metrics
 * and web pages. A request enters through handle(), which settles cross-origin and HEAD handling
 * and the rate limit, then goes to route(), which picks the method that fills the response.
 * Sign-ins run on a thread pool and score events are answered from store callbacks, so a response
 * may be finished after route() has returned; the finish callback must run exactly once on each
 * path. Sign-in saves a session under the hash of its token, and logEvent() later looks that hash
 * up, first in the session cache and then in the store.
 */
#include "backend/api.h"

#include "backend/tokens.h"
#include "backend/validation.h"
#include "backend/web_assets.h"
#include "base/log.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <openssl/crypto.h>

#include <chrono>

namespace backend {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Counted in bytes of UTF-8, not in characters: 64 bytes hold 64 ASCII letters but only 32
// two-byte ones. The message in playerRank() spells the number out, so change both together.
constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxPasswordBytes = 256;
constexpr size_t kMaxDeviceIdBytes = 128;
constexpr size_t kMaxAttributes = 16;
// Checked before the token is hashed, so an oversized header costs no hashing and no store
// look-up.
constexpr size_t kMaxTokenBytes = 128;
constexpr int kDefaultEntryCount = 100;
// Reaching this count empties the whole list cache in leaderboard(); there is no eviction of
// single lists.
constexpr size_t kMaxCachedLists = 32;
// Bounds the sign-ins waiting for a pool thread. When the pool takes no more, route() answers 503
// instead of letting the queue grow.
constexpr size_t kMaxQueuedAuth = 1024;
// With 'self' alone for scripts and styles, a browser refuses inline ones, so the pages must load
// both from files of this server. Images may also be embedded as data: URIs, and no site may frame
// the pages.
constexpr const char* kPageSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'; frame-ancestors 'none'";

// Wall-clock seconds, because session expiry is saved in the store and must keep its meaning after
// a restart. The limiters and the back-off use the steady Clock instead, which a change of the
// system time does not move.
std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Accepts 1 to 64 letters, digits or underscores. A slash is refused, so a longer path below a
// board never passes as a board code.
bool validBoardCode(std::string_view code) {
  if (code.empty() || code.size() > 64) return false;
  // The cast matters: isalnum is undefined for a negative char, which a byte from 0x80 up is where
  // char is signed.
  for (char c : code)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// The route of a path; `code` gets a leaderboard's short code.
Route routeOf(std::string_view p, std::string* code = nullptr) {
  // Fixed paths must match in full, so a trailing slash makes them another path.
  if (p == "/v1/auth/device") return Route::Device;
  if (p == "/v1/auth/register") return Route::Register;
  if (p == "/v1/auth/login") return Route::Login;
  if (p == "/v1/events") return Route::Events;
  constexpr std::string_view boards = "/v1/leaderboards/";
  if (p.substr(0, boards.size()) == boards) {
    std::string_view rest = p.substr(boards.size());
    Route r = Route::Leaderboard;
    // The size test demands at least one character before the suffix. "abc/rank" gives the code
    // "abc" and Route::Rank; "/rank" alone keeps its slash and fails validBoardCode(); "rank"
    // without a slash is simply a board code.
    if (rest.size() > 5 && rest.substr(rest.size() - 5) == "/rank") {
      rest.remove_suffix(5);
      r = Route::Rank;
    }
    if (!validBoardCode(rest)) return Route::Other;
    if (code) *code = std::string(rest);
    return r;
  }
  if (p == "/healthz") return Route::Health;
  if (p == "/metrics") return Route::Metrics;
  // The slash in the prefix keeps a path such as "/player" from being taken for the browser build.
  if (p == "/play" || p.substr(0, 6) == "/play/") return Route::Play;
  // Route::Page is returned only for a path that has an asset, and page() relies on this when it
  // uses the asset without a null check.
  if (findWebAsset(std::string(p))) return Route::Page;
  return Route::Other;
}

void sendJson(HttpResponse& res, int status, const json& body) {
  res.status = status;
  res.contentType = "application/json";
  // The dump is compact, and the replace handler turns invalid UTF-8 into the replacement
  // character. The default handler would throw in the middle of an answer.
  res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
}

void sendInputError(HttpResponse& res, const InputError& e) { sendError(res, 400, e.code, e.message, e.field); }

// Appends `text` as a JSON string; names are validated UTF-8, so only quotes, backslashes and
// control characters need escapes.
void appendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (char ch : text) {
    // Unsigned, so that the bytes of a multi-byte UTF-8 character compare as 0x80 and above. As
    // negative chars they would fall under 0x20 and be escaped one by one.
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
  // An estimate that avoids most regrowth, not a limit: with a 5-byte attribute, 700 entries
  // reserve 64 + 700 * 53 = 37164 bytes, and longer names still make the string grow.
  out.reserve(64 + entries.size() * (48 + attribute.size()));
  out += "{\"shortCode\":";
  appendJsonString(out, shortCode);
  out += ",\"entries\":[";
  // The attribute name is the same in each entry, so it is quoted and escaped once and then
  // copied.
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

// The detail goes to the log only; the client gets a general message, so database errors do not
// reach it. The text is escaped because it may hold line breaks or quotes.
void storeFailed(HttpResponse& res, const std::string& what, const std::string& error) {
  pc::processLog().error("backend", what + " failed: " + escapeForLog(error));
  sendError(res, 500, "SERVER_ERROR", "the database could not complete the request");
}

// HEAD takes the same way as GET, so that its status and headers agree; headOnly, set by the
// caller's side, marks the response as having no body to send.
bool isGet(const HttpRequest& req) { return req.method == "GET" || req.method == "HEAD"; }

void methodNotAllowed(HttpResponse& res, const char* allowed) {
  sendError(res, 405, "METHOD_NOT_ALLOWED", std::string("this route answers ") + allowed);
  res.headers.emplace_back("Allow", allowed);
}

// A textual IP address in its canonical form, or "" when `text` is none.
std::string canonicalAddress(std::string_view text) {
  // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
  std::string s(text);
  // Sixteen bytes fit an IPv6 address, the larger of the two forms. Parsing and printing again
  // gives one spelling per address, so upper-case hex digits or written-out zero groups do not
  // defeat the look-ups in trustedProxies_.
  unsigned char buf[16];
  char out[INET6_ADDRSTRLEN];
  if (inet_pton(AF_INET, s.c_str(), buf) == 1) return inet_ntop(AF_INET, buf, out, sizeof out) ? out : "";
  if (inet_pton(AF_INET6, s.c_str(), buf) == 1) return inet_ntop(AF_INET6, buf, out, sizeof out) ? out : "";
  return {};
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, so response times do not help to
// guess a secret piece by piece. The sizes are compared first, which also keeps the read within
// both buffers.
bool sameSecret(std::string_view a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// Makes any text fit between quotes on one log line: a newline becomes \x0a, and quotes and
// backslashes are escaped too, so the escapes stay unambiguous. Non-ASCII bytes are written one by
// one, so a two-byte letter gives two escapes.
std::string escapeForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
      out += fmt::format("\\x{:02x}", c);
    else
      out += ch;
  }
  return out;
}

// Builds the one error shape used here: an "error" object with code and message, plus "field" when
// a single input is to blame. It sets status, type and body but leaves the headers alone, so
// callers may add Retry-After or Allow.
void sendError(HttpResponse& res, int status, const std::string& code, const std::string& message,
               const std::string& field) {
  json error = {{"code", code}, {"message", message}};
  if (!field.empty()) error["field"] = field;
  sendJson(res, status, {{"error", error}});
}

// Prepares what requests later only read: the optional browser build, the finished index page and
// the proxy set. The pool has at least two threads even when fewer concurrent hashes are
// configured.
Api::Api(const Config& config, Store& store)
    : config_(config),
      store_(store),
      hasher_(config.argon2, config.maxConcurrentHashes),
      authLimit_(config.authPerSecond, config.authBurst),
      requestLimit_(config.requestsPerSecond, config.requestsBurst),
      backoff_(config.loginFreeFailures, config.loginBackoffSeconds, config.loginBackoffMaxSeconds),
      pool_(std::max(2, config.maxConcurrentHashes), kMaxQueuedAuth) {
  if (!config.webRoot.empty()) webRoot_ = std::make_unique<WebRoot>(config.webRoot);
  // The index page is copied because it is edited below, and it is dereferenced unchecked: the
  // assets must contain "/".
  indexPage_ = findWebAsset("/")->body;
  // The page links to the browser build only where one is served.
  const std::string mark = "<!--play-link-->";
  // The mark disappears in both cases; it is replaced by the link or by nothing.
  if (auto at = indexPage_.find(mark); at != std::string::npos)
    indexPage_.replace(at, mark.size(), webRoot_ ? "<a class=\"play\" href=\"/play/\">Play in the browser</a>" : "");
  // Stored in canonical form because clientAddress() looks up canonical text. Entries must be
  // single addresses: a host name or a range does not parse and is skipped.
  for (const auto& a : config.trustedProxies)
    if (auto c = canonicalAddress(a); !c.empty()) trustedProxies_.insert(c);
}

Api::~Api() = default;

// Returns a pointer into config_.boards, or null when the code is unknown. The pointer holds only
// while that list is left unchanged.
const BoardConfig* Api::board(const std::string& shortCode) const {
  for (const auto& b : config_.boards)
    if (b.shortCode == shortCode) return &b;
  return nullptr;
}

// Gives the address that the rate limiters and the access log use. The proxy header counts only
// when the peer itself is a trusted proxy, since anyone else could write any address there.
std::string Api::clientAddress(const HttpRequest& req) const {
  if (config_.proxyHeader.empty() || !trustedProxies_.count(req.peer)) return req.peer;
  std::string_view list = req.header(config_.proxyHeader);
  // Each proxy appends the address it heard from: the right-most entry that is not one of our
  // own proxies is the client. Anything left of it was written by the client and proves nothing.
  while (!list.empty()) {
    // Walks the list from the right. With "A, B, C" where B and C are trusted proxies, C and B are
    // passed over and A is returned.
    size_t comma = list.rfind(',');
    std::string_view entry = trimmed(comma == std::string_view::npos ? list : list.substr(comma + 1));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(0, comma);
    std::string address = canonicalAddress(entry);
    // An entry that is no address breaks the chain, so nothing further left is believed and the
    // peer stands for the client.
    if (address.empty()) return req.peer;
    if (!trustedProxies_.count(address)) return address;
  }
  // Reached when the header is empty or names only trusted proxies.
  return req.peer;
}

// Wraps the callback first, so that each answer sent below, refusals included, gets its
// cross-origin headers and HEAD mark. Without the headers a browser would hide even an error
// message from the calling page.
void Api::handle(const HttpRequest& req, HttpDone done) {
  // Browsers may call the API from the allowed origins (the web build of the game).
  std::string origin(req.header("Origin"));
  bool corsAllowed = false;
  for (const auto& allowed : config_.corsOrigins) corsAllowed = corsAllowed || allowed == "*" || allowed == origin;
  // From here on a non-empty origin means an allowed one; the wrapper and the preflight test both
  // rely on that.
  if (origin.empty() || !corsAllowed) origin.clear();
  bool head = req.method == "HEAD";
  // Most answers need nothing added: `done` itself then finishes them.
  Finish finish = origin.empty() && !head ? std::move(done)
                                          : Finish([done = std::move(done), origin, head](HttpResponse res) {
                                              if (!origin.empty()) {
                                                res.headers.emplace_back("Access-Control-Allow-Origin", origin);
                                                // The answer names the caller's origin, so a shared
                                                // cache must keep separate copies per Origin.
                                                res.headers.emplace_back("Vary", "Origin");
                                              }
                                              if (head) res.headOnly = true;
                                              done(std::move(res));
                                            });
  // A preflight is answered before routing and rate limiting. From an origin that is not allowed,
  // OPTIONS goes on like any other method.
  if (!origin.empty() && req.method == "OPTIONS") {
    HttpResponse res;
    res.status = 204;
    res.headers = {{"Access-Control-Allow-Methods", "GET, POST"},
                   {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                   {"Access-Control-Max-Age", "600"}};
    return finish(std::move(res));
  }
  Route r = routeOf(req.path);
  bool auth = r == Route::Register || r == Route::Login || r == Route::Device;
  // Sign-ins draw on a budget of their own, so heavy leaderboard reading does not use up a
  // client's sign-ins, nor the reverse. Health and metrics are exempt, so monitoring is not turned
  // away.
  RateLimiter& limiter = auth ? authLimit_ : requestLimit_;
  // The body was read in full before this point, so a refused request leaves nothing behind
  // on the connection.
  if (r != Route::Health && r != Route::Metrics && !limiter.allow(clientAddress(req), Clock::now())) {
    metrics_.rateLimited();
    HttpResponse res;
    sendError(res, 429, "RATE_LIMITED", "too many requests from this client; retry later");
    res.headers.emplace_back("Retry-After", "1");
    return finish(std::move(res));
  }
  route(req, r, std::move(finish));
}

// Each branch must end in exactly one call of finish, either here or by handing it to the pool job
// or to logEvent().
void Api::route(const HttpRequest& req, Route r, Finish finish) {
  HttpResponse res;
  std::string code;
  switch (r) {
    case Route::Device:
    case Route::Register:
    case Route::Login: {
      if (req.method != "POST") return methodNotAllowed(res, "POST"), finish(std::move(res));
      // Hashing and the session write block: they run on the pool, never on an I/O thread.
      // The request stays valid until `finish` runs.
      const HttpRequest* request = &req;
      // finish is captured by copy, because a refused submit still needs it below to send the 503.
      // The job fills a response of its own, since res is gone once route() returns.
      bool queued = pool_.submit([this, request, r, finish] {
        HttpResponse out;
        if (r == Route::Device)
          deviceAuth(*request, out);
        else if (r == Route::Register)
          registerPlayer(*request, out);
        else
          login(*request, out);
        finish(std::move(out));
      });
      // The job may already have finished the request by now, so req must not be touched after a
      // successful submit.
      if (queued) return;
      sendError(res, 503, "BUSY", "too many sign-ins at once; retry later");
      res.headers.emplace_back("Retry-After", "1");
      return finish(std::move(res));
    }
    case Route::Events:
      if (req.method != "POST") return methodNotAllowed(res, "POST"), finish(std::move(res));
      return logEvent(req, std::move(finish));
    case Route::Leaderboard:
    case Route::Rank:
      if (!isGet(req)) return methodNotAllowed(res, "GET"), finish(std::move(res));
      // handle() routed the path without asking for the board code, so it is parsed a second time
      // to get it.
      routeOf(req.path, &code);
      if (r == Route::Leaderboard)
        leaderboard(req, code, res);
      else
        playerRank(req, code, res);
      return finish(std::move(res));
    case Route::Health:
      if (!isGet(req)) return methodNotAllowed(res, "GET"), finish(std::move(res));
      health(res);
      return finish(std::move(res));
    case Route::Metrics: {
      // On the public listener /metrics exists only behind its token.
      if (config_.metricsToken.empty()) {
        sendError(res, 404, "NOT_FOUND", "no such route");
        return finish(std::move(res));
      }
      std::string_view header = req.header("Authorization");
      // The order of the tests matters: substr(7) throws on a header shorter than seven
      // characters, and the prefix test rules that out first.
      if (header.substr(0, 7) != "Bearer " || !sameSecret(header.substr(7), config_.metricsToken)) {
        sendError(res, 401, "NOT_AUTHENTICATED", "/metrics needs its Bearer token");
        return finish(std::move(res));
      }
      if (!isGet(req)) return methodNotAllowed(res, "GET"), finish(std::move(res));
      metrics(res);
      return finish(std::move(res));
    }
    case Route::Page:
      if (!isGet(req)) return methodNotAllowed(res, "GET"), finish(std::move(res));
      page(req, res);
      return finish(std::move(res));
    case Route::Play:
      if (!webRoot_) {
        sendError(res, 404, "NOT_FOUND", "no browser build is served here");
        return finish(std::move(res));
      }
      if (!isGet(req)) return methodNotAllowed(res, "GET"), finish(std::move(res));
      webRoot_->serve(req, res);
      return finish(std::move(res));
    default: sendError(res, 404, "NOT_FOUND", "no such route"); return finish(std::move(res));
  }
}

// Serves the separate metrics listener, which asks for no token and applies no rate limit; access
// to it has to be restricted by where it listens. It bypasses Api::handle(), so it sets headOnly
// itself.
void Api::MetricsHandler::handle(const HttpRequest& req, HttpDone done) {
  HttpResponse res;
  if (req.path == "/metrics" && isGet(req))
    api_.metrics(res);
  else if (req.path == "/healthz" && isGet(req))
    api_.health(res);
  else
    sendError(res, 404, "NOT_FOUND", "this listener serves /metrics and /healthz");
  res.headOnly = req.method == "HEAD";
  done(std::move(res));
}

// The answer depends on the status alone and ignores the request. A status without a case of its
// own becomes a 400.
HttpResponse Api::refusal(const HttpRequest&, int status) {
  HttpResponse res;
  switch (status) {
    case 413: sendError(res, 413, "BODY_TOO_LARGE", "the request body is too large"); break;
    case 431: sendError(res, 431, "HEADERS_TOO_LARGE", "the request has too many or too large header fields"); break;
    case 503: sendError(res, 503, "UNAVAILABLE", "the server cannot take this request now"); break;
    default: sendError(res, 400, "BAD_REQUEST", "the request is not valid HTTP/1.1"); break;
  }
  return res;
}

void Api::answered(const HttpRequest& req, const HttpResponse& res, double seconds) {
  // Recorded by route rather than by path, so made-up paths cannot create new metric series
  // without end.
  metrics_.record(routeOf(req.path), res.status, seconds);
  // Paths only: tokens travel in headers and bodies, which are never logged. The path is the
  // client's text: escaped, so it cannot forge a line.
  if (config_.accessLog)
    pc::processLog().info("access",
                          fmt::format("{} {} \"{}\" {} {:.3f}ms", clientAddress(req), escapeForLog(req.method),
                                      escapeForLog(req.path), res.status, seconds * 1e3));
}

// The last step of each sign-in. The client receives the token while the store and the cache get
// only its hash, so a copy of the database yields no usable tokens.
void Api::issueSession(HttpResponse& res, std::optional<std::int64_t> userId, const std::string& userName,
                       const std::string& deviceId, json answer) {
  std::string token = randomToken();
  std::string hash = sha256Hex(token);
  SessionRecord session{userId, userName, unixNow() + config_.sessionSeconds};
  auto saved = store_.saveSession(hash, session, deviceId);
  // The cache is filled only after the save succeeds; otherwise a session could work until a
  // restart and then vanish.
  if (!saved.ok()) return storeFailed(res, "saving a session", saved.error);
  sessions_.put(hash, session);
  answer["authToken"] = token;
  sendJson(res, 200, answer);
}

// Signs in a device without a player. The session carries no user id, and for that reason
// logEvent() refuses it with 403.
void Api::deviceAuth(const HttpRequest& req, HttpResponse& res) {
  json body;
  std::string deviceId;
  if (auto e = parseObject(req.body, body)) return sendInputError(res, *e);
  if (auto e = readName(body, "deviceId", kMaxDeviceIdBytes, deviceId)) return sendInputError(res, *e);
  auto touched = store_.touchDevice(deviceId, unixNow());
  if (!touched.ok()) return storeFailed(res, "recording a device", touched.error);
  // touchDevice() supplies the newPlayer flag.
  issueSession(res, std::nullopt, "", deviceId, {{"displayName", ""}, {"newPlayer", touched.value}});
}

void Api::registerPlayer(const HttpRequest& req, HttpResponse& res) {
  json body;
  std::string displayName, userName, password;
  if (auto e = parseObject(req.body, body)) return sendInputError(res, *e);
  if (auto e = readName(body, "displayName", kMaxNameBytes, displayName)) return sendInputError(res, *e);
  if (auto e = readName(body, "userName", kMaxNameBytes, userName)) return sendInputError(res, *e);
  if (auto e =
          readSecret(body, "password", static_cast<size_t>(config_.minPasswordLength), kMaxPasswordBytes, password))
    return sendInputError(res, *e);
  // This early look-up gives the usual answer cheaply, before any costly hashing. It does not
  // reserve the name; the insert below decides.
  auto existing = store_.findUser(userName);
  if (!existing.ok()) return storeFailed(res, "looking up a player", existing.error);
  if (existing.value) return sendError(res, 409, "USERNAME_TAKEN", "this user name is already registered", "userName");
  std::string hash = hasher_.hash(password);
  // An empty hash is the hasher's sign of failure and must not reach the store as a password.
  if (hash.empty()) return sendError(res, 500, "SERVER_ERROR", "password hashing failed");
  auto created = store_.createUser(userName, displayName, hash);
  if (!created.ok()) return storeFailed(res, "registering a player", created.error);
  // Another request may have taken the name between the look-up and the insert.
  if (!created.value) return sendError(res, 409, "USERNAME_TAKEN", "this user name is already registered", "userName");
  issueSession(res, *created.value, userName, "",
               {{"displayName", displayName}, {"userName", userName}, {"newPlayer", true}});
}

void Api::login(const HttpRequest& req, HttpResponse& res) {
  json body;
  std::string userName, password;
  if (auto e = parseObject(req.body, body)) return sendInputError(res, *e);
  if (auto e = readName(body, "userName", kMaxNameBytes, userName)) return sendInputError(res, *e);
  // The minimum here is 1, not the configured length, so accounts with shorter passwords can still
  // sign in after that setting is raised.
  if (auto e = readSecret(body, "password", 1, kMaxPasswordBytes, password)) return sendInputError(res, *e);
  // An account that failed too often waits, whatever address the guesses come from; the
  // password is not even checked meanwhile. Unknown names back off alike, revealing nothing.
  if (double wait = backoff_.wait(userName, Clock::now()); wait > 0) {
    metrics_.loginBackedOff();
    sendError(res, 429, "TOO_MANY_FAILURES", "too many failed sign-ins for this account; retry later");
    // Rounded up so that a client that obeys does not return too early: a wait of 0.2 seconds is
    // sent as 1, and 2.5 as 3.
    res.headers.emplace_back("Retry-After", std::to_string(static_cast<long>(std::ceil(wait))));
    return;
  }
  auto user = store_.findUser(userName);
  if (!user.ok()) return storeFailed(res, "looking up a player", user.error);
  bool good = false;
  if (user.value) {
    good = hasher_.verify(user.value->passwordHash, password);
  } else {
    // Unknown names take as long as wrong passwords, so timing does not reveal who is registered.
    hasher_.verifyDummy(password);
  }
  if (!good) {
    // Counted for unknown names as well. Without this the back-off would start only for registered
    // names and so reveal them.
    backoff_.failed(userName, Clock::now());
    return sendError(res, 401, "UNRECOGNISED", "unknown user name or wrong password");
  }
  backoff_.succeeded(userName);
  // The names come from the stored record, not from the request, so the session carries the name
  // as it was registered.
  issueSession(res, user.value->id, user.value->userName, "",
               {{"displayName", user.value->displayName}, {"userName", user.value->userName}, {"newPlayer", false}});
}

// Checks the session first, then the whole event, and only then starts to write, so a refused
// event leaves no board changed. One event may feed several boards that share its key.
void Api::logEvent(const HttpRequest& req, Finish finish) {
  HttpResponse res;
  // Captures by reference, so it may be used only inside this call and only until finish is moved
  // into reply below.
  auto fail = [&](int status, const std::string& code, const std::string& message, const std::string& field = "") {
    sendError(res, status, code, message, field);
    finish(std::move(res));
  };
  std::string_view header = req.header("Authorization");
  // A bare "Bearer " has 7 characters and no token; with the 128-byte limit the longest header
  // accepted is 135 characters.
  if (header.substr(0, 7) != "Bearer " || header.size() <= 7 || header.size() > 7 + kMaxTokenBytes)
    return fail(401, "NOT_AUTHENTICATED", "an Authorization: Bearer token from sign-in is required");
  std::string hash = sha256Hex(std::string(header.substr(7)));
  auto session = sessions_.find(hash);
  if (!session) {
    auto found = store_.findSession(hash);
    if (!found.ok()) {
      storeFailed(res, "looking up a session", found.error);
      return finish(std::move(res));
    }
    if (found.value) {
      session = *found.value;
      // Keeps the session for later events, which then skip the store. Unknown tokens are not
      // cached.
      sessions_.put(hash, *session);
    }
  }
  // Applies to cached and stored sessions alike, so an old cache entry cannot outlive its expiry.
  // The second named by expiresAt still counts as valid.
  if (!session || session->expiresAt < unixNow())
    return fail(401, "NOT_AUTHENTICATED", "the token is unknown or expired; sign in again");
  if (!session->userId) return fail(403, "NOT_A_PLAYER", "device sessions cannot log events; sign in as a player");

  EventBody body;
  if (auto e = readEventBody(req.body, kMaxAttributes, body)) return sendInputError(res, *e), finish(std::move(res));
  const std::string& eventKey = body.eventKey;
  std::vector<std::pair<const BoardConfig*, std::int64_t>> updates;
  for (const auto& b : config_.boards) {
    if (b.eventKey != eventKey) continue;
    const EventBody::Attribute* attribute = body.find(b.attribute);
    if (!attribute) return fail(400, "INVALID_FIELD", "the event needs the attribute " + b.attribute, "attributes");
    // The attribute is present but its text gave no integer in range; this is told apart from a
    // missing attribute above.
    if (!attribute->value)
      return fail(400, "INVALID_FIELD", b.attribute + " must be decimal text of an integer within ±10^15",
                  "attributes." + b.attribute);
    std::int64_t value = *attribute->value;
    // No race reaches past the cap: a value above it is forged.
    if (value > config_.maxScore)
      return fail(400, "INVALID_FIELD", b.attribute + " must be at most " + std::to_string(config_.maxScore),
                  "attributes." + b.attribute);
    updates.emplace_back(&b, value);
  }
  if (updates.empty()) return fail(400, "UNRECOGNISED_EVENT", "no event has the key " + eventKey, "eventKey");
  // Every attribute sent must belong to at least one matched board, so a misspelt extra name is
  // reported instead of being dropped silently.
  for (const auto& a : body.attributes) {
    bool known = false;
    for (const auto& [b, v] : updates) known = known || b->attribute == a.key;
    if (!known) return fail(400, "INVALID_FIELD", "the event has no attribute " + a.key, "attributes");
  }
  // The answer goes out once every board's write is durable.
  std::string answer = "{\"eventKey\":";
  appendJsonString(answer, eventKey);
  answer += '}';
  std::int64_t now = unixNow();
  // Runs after logEvent() may have returned, so it owns the answer text and the finish callback
  // and refers to neither req nor res.
  auto reply = [finish = std::move(finish), answer = std::move(answer)](const std::string& error) {
    HttpResponse out;
    if (!error.empty()) {
      storeFailed(out, "storing a score", error);
    } else {
      out.contentType = "application/json";
      out.body = answer;
    }
    finish(std::move(out));
  };
  // A single board needs no shared counter, so its callback replies directly.
  if (updates.size() == 1) {
    const auto& [b, value] = updates.front();
    return store_.submitScoreAsync(b->shortCode, *session->userId, session->userName, value, b->mode, now,
                                   [reply = std::move(reply)](StoreResult<bool> stored) { reply(stored.error); });
  }
  // Shared by the callbacks of all boards in one event; the last of them to run sends the answer.
  struct Pending {
    std::atomic<size_t> left;
    std::mutex mutex;
    std::string error;
  };
  auto pending = std::make_shared<Pending>();
  // Set in full before the first submit. Counting up in the loop would let an early callback see
  // itself as the last and answer too soon.
  pending->left = updates.size();
  for (const auto& [b, value] : updates) {
    store_.submitScoreAsync(b->shortCode, *session->userId, session->userName, value, b->mode, now,
                            [pending, reply](StoreResult<bool> stored) {
                              if (!stored.ok()) {
                                // Callbacks may fail at the same time, so writes to the string are
                                // locked. When several fail, the last error written is the one
                                // logged.
                                std::lock_guard lock(pending->mutex);
                                pending->error = stored.error;
                              }
                              // fetch_sub returns the count before the decrement. With two boards
                              // the first callback sees 2 and leaves, the second sees 1 and
                              // replies. The atomic also orders earlier error writes before the
                              // read below, which therefore needs no lock.
                              if (pending->left.fetch_sub(1) != 1) return;
                              reply(pending->error);
                            });
  }
}

// Serves a board's top entries, from the cache when the board has not changed since the list was
// built. The store is read outside the lock, so a slow read does not hold up other lists, though
// two requests may build the same one.
void Api::leaderboard(const HttpRequest& req, const std::string& shortCode, HttpResponse& res) {
  const BoardConfig* b = board(shortCode);
  if (!b) return sendError(res, 404, "UNKNOWN_LEADERBOARD", "no leaderboard has this short code", "shortCode");
  int count = kDefaultEntryCount;
  if (auto text = queryValue(req.query, "entryCount")) {
    auto n = parseInteger(*text, 1, 1'000'000'000);
    if (!n) return sendError(res, 400, "INVALID_FIELD", "entryCount must be a positive integer", "entryCount");
    // Larger requests are cut, not refused: with a maximum of 700, asking for 5000 gives 700. The
    // cut comes before the cache look-up, so all oversized requests share one cached list.
    count = static_cast<int>(std::min<std::int64_t>(*n, config_.maxEntryCount));
  }
  res.contentType = "application/json";
  // Read the version first: a write landing meanwhile makes the cached copy older, never newer.
  auto version = store_.boardVersion(b->shortCode);
  if (version) {
    std::lock_guard lock(listCacheMutex_);
    auto it = listCache_.find({b->shortCode, count});
    // For example, a list read after version 5 that already contains a write of version 6 is
    // stored as 5; the next request sees 6, finds no match and rebuilds it.
    if (it != listCache_.end() && it->second.version == *version) {
      res.sharedBody = it->second.body;
      return;
    }
  }
  auto entries = store_.topEntries(b->shortCode, count);
  if (!entries.ok()) return storeFailed(res, "reading a leaderboard", entries.error);
  auto body = std::make_shared<const std::string>(entriesJson(b->shortCode, b->attribute, entries.value));
  // Without a version there is no way to tell whether a copy is stale, so such a list is sent but
  // not cached.
  if (version) {
    std::lock_guard lock(listCacheMutex_);
    // Clearing does not disturb answers still being sent, because each response holds its own
    // shared pointer to the body.
    if (listCache_.size() >= kMaxCachedLists) listCache_.clear();
    listCache_[{b->shortCode, count}] = {*version, body};
  }
  res.sharedBody = std::move(body);
}

void Api::playerRank(const HttpRequest& req, const std::string& shortCode, HttpResponse& res) {
  const BoardConfig* b = board(shortCode);
  if (!b) return sendError(res, 404, "UNKNOWN_LEADERBOARD", "no leaderboard has this short code", "shortCode");
  std::string userName = queryValue(req.query, "userName").value_or("");
  // A missing parameter has become an empty string and is refused here too. The name comes from
  // the query, so it needs the checks that readName() makes for names in a body.
  if (userName.empty() || userName.size() > kMaxNameBytes || !isCleanUtf8(userName))
    return sendError(res, 400, "INVALID_FIELD", "userName must be 1 to 64 bytes of text", "userName");
  auto entry = store_.playerEntry(b->shortCode, userName);
  if (!entry.ok()) return storeFailed(res, "reading a rank", entry.error);
  if (!entry.value) return sendError(res, 404, "NO_ENTRY", "this player has no value on the leaderboard", "userName");
  res.contentType = "application/json";
  res.body = "{\"userName\":";
  appendJsonString(res.body, entry.value->userName);
  res.body += ",\"rank\":" + std::to_string(entry.value->rank) + ",";
  appendJsonString(res.body, b->attribute);
  res.body += ":" + std::to_string(entry.value->value) + "}";
}

// Reports 503 for a store that does not answer and for one that cannot write, so a monitor needs
// to look only at the status.
void Api::health(HttpResponse& res) {
  if (!store_.healthy()) return sendError(res, 503, "UNAVAILABLE", "the database does not answer");
  // Reads may still work while every write fails (a full disk): that is no healthy backend.
  std::string failure = store_.writeFailure();
  if (!failure.empty())
    return sendJson(res, 503,
                    {{"status", "degraded"},
                     {"available", false},
                     {"writes", false},
                     {"message", "writes are failing: " + failure}});
  sendJson(res, 200, {{"status", "ok"}, {"available", true}});
}

void Api::metrics(HttpResponse& res) {
  // Collects the gauges that are read at the moment of the request; metrics_.render() joins them
  // with the recorded request figures.
  std::string extra =
      "# HELP plumecross_backend_leaderboard_players Players holding a value on a board.\n"
      "# TYPE plumecross_backend_leaderboard_players gauge\n";
  for (const auto& b : config_.boards)
    extra += fmt::format("plumecross_backend_leaderboard_players{{board=\"{}\"}} {}\n", b.shortCode,
                         store_.boardSize(b.shortCode));
  extra +=
      "# HELP plumecross_backend_login_backoff_accounts Accounts waiting after failed sign-ins.\n"
      "# TYPE plumecross_backend_login_backoff_accounts gauge\n";
  extra += fmt::format("plumecross_backend_login_backoff_accounts {}\n", backoff_.waiting(Clock::now()));
  extra += fmt::format(
      "# HELP plumecross_backend_write_failing 1 while the database refuses writes.\n"
      "# TYPE plumecross_backend_write_failing gauge\nplumecross_backend_write_failing {}\n",
      store_.writeFailure().empty() ? 0 : 1);
  // The callback is optional; without it the connection series are left out rather than reported
  // as zero.
  if (connectionStats_) {
    HttpStats s = connectionStats_();
    extra += fmt::format(
        "# HELP plumecross_backend_connections_open Open HTTP connections.\n"
        "# TYPE plumecross_backend_connections_open gauge\n"
        "plumecross_backend_connections_open {}\n"
        "# HELP plumecross_backend_connections_total Connections by what became of them.\n"
        "# TYPE plumecross_backend_connections_total counter\n"
        "plumecross_backend_connections_total{{event=\"accepted\"}} {}\n"
        "plumecross_backend_connections_total{{event=\"refused_by_cap\"}} {}\n"
        "plumecross_backend_connections_total{{event=\"timed_out\"}} {}\n"
        "plumecross_backend_connections_total{{event=\"headers_too_large\"}} {}\n"
        "plumecross_backend_connections_total{{event=\"body_too_large\"}} {}\n",
        s.open, s.accepted, s.refused, s.timedOut, s.headerTooLarge, s.bodyTooLarge);
  }
  res.contentType = "text/plain; version=0.0.4";
  res.body = metrics_.render(extra);
}

void Api::page(const HttpRequest& req, HttpResponse& res) {
  const WebAsset* asset = findWebAsset(req.path);
  res.contentType = asset->contentType;
  // Both names of the index page must give the edited copy, since the raw asset still contains the
  // play-link mark.
  res.body = (req.path == "/" || req.path == "/index.html") ? indexPage_ : asset->body;
  // This assignment replaces the whole header list; cross-origin headers survive because the
  // finish wrapper adds them afterwards.
  res.headers = {{"Content-Security-Policy", kPageSecurityPolicy},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Cache-Control", "no-cache"}};
}

}  // namespace backend
