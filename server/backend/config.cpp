#include "backend/config.h"

#include "base/server_flags.h"

#include <sstream>

namespace backend {
namespace {

using pc::Setting;
using Text = std::string;

pc::SettingCatalog& catalog() {
  // Servers take every setting as the flag --NAME too.
  static pc::SettingCatalog c(/*flagsFromKeys=*/true);
  return c;
}

// The command line's own flags.
const pc::ServerFlags serverFlags{catalog()};

// The settings, in the order --help and the README list them.
const Setting<Text> bind{catalog(), "bind", "127.0.0.1", "address to listen on (`0.0.0.0` for every interface)"};
const Setting<int> port{
    catalog(), "port", 8090, "TCP port; 0 picks a free one (printed on stderr)", {.min = 0, .max = 65535}};
const Setting<Text> database{catalog(), "database", "sqlite:plumecross-backend.db",
                             "`sqlite:PATH` or a `postgresql://` URL"};
const Setting<Text> sqliteSync{catalog(),
                               "sqlite-sync",
                               "full",
                               "`full`: each commit is on disk before it is acknowledged (survives power loss); "
                               "`normal`: commits survive crashes and stops but not power loss, with a shorter write "
                               "latency tail",
                               {.choices = {"full", "normal"}}};
const Setting<int> readConnections{
    catalog(), "read-connections", 4, "database connections for reads", {.min = 1, .max = 256}};
const Setting<Text> rankSource{catalog(),
                               "rank-source",
                               "memory",
                               "`memory`: in-process order-statistic index; `database`: `COUNT` (for several "
                               "backend processes on one PostgreSQL)",
                               {.choices = {"memory", "database"}}};
const Setting<Text> tlsCert{catalog(), "tls-cert", "", "PEM certificate chain; with `tls-key`, serves HTTPS"};
const Setting<Text> tlsKey{catalog(), "tls-key", "", "PEM private key of `tls-cert`"};
const Setting<int> threads{catalog(),
                           "threads",
                           0,
                           "I/O threads serving every connection; 0: one per core the "
                           "process may run on (taskset, cgroups)",
                           {.min = 0, .max = 1024}};
const Setting<int> keepAlive{catalog(),
                             "keep-alive-seconds",
                             5,
                             "how long an idle connection waits for its next request",
                             {.min = 1, .max = 3600}};
const Setting<double> headerTimeout{catalog(),
                                    "header-timeout-seconds",
                                    10,
                                    "time a request head may take, from its first byte",
                                    {.min = 0.05, .max = 3600}};
const Setting<double> bodyTimeout{
    catalog(), "body-timeout-seconds", 10, "time a request body may take after the head", {.min = 0.05, .max = 3600}};
const Setting<int> maxBody{catalog(),
                           "max-body-bytes",
                           16384,
                           "largest request body, in any transfer encoding (413 and close beyond)",
                           {.min = 64, .max = 1 << 24}};
const Setting<int> maxHeaderBytes{
    catalog(), "max-header-bytes", 8192, "largest request head (431 and close beyond)", {.min = 1024, .max = 1 << 20}};
const Setting<int> maxHeaderCount{
    catalog(), "max-header-count", 64, "most header fields in a request (431 beyond)", {.min = 8, .max = 10000}};
const Setting<int> maxConnections{catalog(),
                                  "max-connections",
                                  10000,
                                  "open connections in all; more are answered 503 and closed (mind the open-file "
                                  "limit, which the backend raises to its hard limit)",
                                  {.min = 1, .max = 1000000}};
const Setting<int> maxPerAddress{catalog(),
                                 "max-connections-per-address",
                                 256,
                                 "open connections from one client address (a trusted proxy is exempt)",
                                 {.min = 1, .max = 1000000}};
const Setting<Text> proxyHeader{catalog(), "proxy-header", "",
                                "header in which a trusted proxy names the client (`X-Forwarded-For`, `X-Real-IP`); "
                                "empty: the TCP peer is the client"};
const Setting<Text> trustedProxies{catalog(), "trusted-proxies", "127.0.0.1,::1",
                                   "comma-separated proxy addresses whose `proxy-header` is believed"};
const Setting<int> maxEntries{
    catalog(), "max-entry-count", 1000, "most entries one leaderboard request returns", {.min = 1, .max = 100000}};
const Setting<long long> maxScore{catalog(),
                                  "max-score",
                                  100'000'000,
                                  "highest value an event may carry: a race's distance score (distance times the "
                                  "multiplier, at most 31) stays far below it",
                                  {.min = 0, .max = 1e15}};
const Setting<int> minPassword{
    catalog(), "min-password-length", 8, "shortest password a registration accepts", {.min = 1, .max = 256}};
const Setting<long long> sessionSeconds{
    catalog(), "session-seconds", 2592000, "lifetime of a sign-in token (30 days)", {.min = 60, .max = 1e12}};
const Setting<int> argonIterations{
    catalog(), "argon2-iterations", 2, "Argon2id time cost (the tests use 1)", {.min = 1, .max = 100}};
const Setting<int> argonMemory{catalog(),
                               "argon2-memory-kib",
                               19456,
                               "Argon2id memory in KiB (OWASP's minimum; the tests use 64)",
                               {.min = 8, .max = 4 << 20}};
const Setting<int> argonLanes{catalog(), "argon2-parallelism", 1, "Argon2id lanes", {.min = 1, .max = 16}};
const Setting<int> maxHashes{catalog(),
                             "max-concurrent-hashes",
                             4,
                             "password hashes computed at once (bounds memory under a sign-in flood)",
                             {.min = 1, .max = 1024}};
const Setting<double> authRate{catalog(),
                               "auth-rate",
                               1,
                               "sign-in, registration and device requests per second per client address (0: off)",
                               {.min = 0}};
const Setting<double> authBurst{catalog(), "auth-burst", 20, "such requests a client may send at once", {.min = 1}};
const Setting<double> requestRate{
    catalog(), "request-rate", 50, "every other request per second per client address (0: off)", {.min = 0}};
const Setting<double> requestBurst{
    catalog(), "request-burst", 200, "other requests a client may send at once", {.min = 1}};
const Setting<int> loginFree{catalog(),
                             "login-free-failures",
                             5,
                             "failed sign-ins of one account (from any address) before it must wait; -1: never",
                             {.min = -1, .max = 1000}};
const Setting<double> loginBackoff{catalog(),
                                   "login-backoff-seconds",
                                   1,
                                   "the first wait, doubled with every further failure",
                                   {.min = 0.01, .max = 86400}};
const Setting<double> loginBackoffMax{
    catalog(), "login-backoff-max-seconds", 300, "the longest wait", {.min = 0.01, .max = 86400}};
const Setting<Text> corsOrigins{catalog(), "cors-origins", "",
                                "comma-separated browser origins allowed to call the API (`*`: any), for the web "
                                "build when it is served elsewhere"};
const Setting<Text> webRoot{catalog(), "web-root", "",
                            "folder of the browser build, served under `/play/` and linked from `/`; empty: none"};
const Setting<Text> metricsBind{catalog(), "metrics-bind", "127.0.0.1", "address of the `/metrics` listener"};
const Setting<int> metricsPort{catalog(),
                               "metrics-port",
                               8091,
                               "port of the `/metrics` listener (it also answers `/healthz`); 0 picks one, -1: none",
                               {.min = -1, .max = 65535}};
const Setting<Text> metricsToken{catalog(),
                                 "metrics-token",
                                 "",
                                 "when set, `/metrics` on the public listener answers to `Authorization: Bearer "
                                 "TOKEN`; empty: it is not there",
                                 {.secret = true}};
const Setting<Text> logLevel{catalog(),
                             "log-level",
                             "info",
                             "lowest level of the lines logged on stderr",
                             {.choices = {"debug", "info", "warn", "error", "off"}}};
const Setting<bool> accessLog{catalog(), "access-log", false,
                              "one log line per request (address, method, path, status, time; never bodies or "
                              "tokens; the client's text escaped)"};
const Setting<std::vector<std::string>> board{catalog(),
                                              "board",
                                              {},
                                              "`SHORT_CODE EVENT_KEY ATTRIBUTE best|latest`: adds a board or redefines "
                                              "one (repeatable)"};

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
    if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
  }
  return out;
}

// "SHORT_CODE EVENT_KEY ATTRIBUTE best|latest": adds a board or redefines the one with that code.
bool addBoard(Config& c, const std::string& v) {
  std::istringstream in(v);
  BoardConfig b;
  std::string mode;
  if (!(in >> b.shortCode >> b.eventKey >> b.attribute >> mode) || !(in >> std::ws).eof()) return false;
  if (mode == "best")
    b.mode = ScoreMode::Best;
  else if (mode == "latest")
    b.mode = ScoreMode::Latest;
  else
    return false;
  for (auto& existing : c.boards)
    if (existing.shortCode == b.shortCode) {
      existing = b;
      return true;
    }
  c.boards.push_back(b);
  return true;
}

// Fills every field from `v`; false with `error` for a malformed board.
bool fill(Config& c, const pc::SettingValues& v, std::string& error) {
  c.bind = v.get(bind);
  c.port = v.get(port);
  c.database = v.get(database);
  c.sqliteFullSync = v.get(sqliteSync) == "full";
  c.readConnections = v.get(readConnections);
  c.rankSource = v.get(rankSource) == "database" ? RankSource::Database : RankSource::Memory;
  c.tlsCert = v.get(tlsCert);
  c.tlsKey = v.get(tlsKey);
  c.threads = v.get(threads);
  c.keepAliveSeconds = v.get(keepAlive);
  c.headerTimeoutSeconds = v.get(headerTimeout);
  c.bodyTimeoutSeconds = v.get(bodyTimeout);
  c.maxBodyBytes = static_cast<size_t>(v.get(maxBody));
  c.maxHeaderBytes = static_cast<size_t>(v.get(maxHeaderBytes));
  c.maxHeaderCount = static_cast<size_t>(v.get(maxHeaderCount));
  c.maxConnections = v.get(maxConnections);
  c.maxConnectionsPerAddress = v.get(maxPerAddress);
  c.proxyHeader = v.get(proxyHeader);
  c.trustedProxies = splitList(v.get(trustedProxies));
  c.maxEntryCount = v.get(maxEntries);
  c.maxScore = v.get(maxScore);
  c.minPasswordLength = v.get(minPassword);
  c.sessionSeconds = v.get(sessionSeconds);
  c.argon2 = {static_cast<std::uint32_t>(v.get(argonIterations)), static_cast<std::uint32_t>(v.get(argonMemory)),
              static_cast<std::uint32_t>(v.get(argonLanes))};
  c.maxConcurrentHashes = v.get(maxHashes);
  c.authPerSecond = v.get(authRate);
  c.authBurst = v.get(authBurst);
  c.requestsPerSecond = v.get(requestRate);
  c.requestsBurst = v.get(requestBurst);
  c.loginFreeFailures = v.get(loginFree);
  c.loginBackoffSeconds = v.get(loginBackoff);
  c.loginBackoffMaxSeconds = v.get(loginBackoffMax);
  c.corsOrigins = splitList(v.get(corsOrigins));
  c.webRoot = v.get(webRoot);
  c.metricsBind = v.get(metricsBind);
  c.metricsPort = v.get(metricsPort);
  c.metricsToken = v.get(metricsToken);
  c.accessLog = v.get(accessLog);
  c.logLevel = v.get(logLevel);
  c.boards = {
      {"LEVEL_PROGRESS", "LEVEL_PROGRESS_EVENT", "PROGRESS", ScoreMode::Best},
      {"LEVEL_PROGRESS_MULTIPLAYER", "LEVEL_PROGRESS_MULTIPLAYER_EVENT", "PROGRESS_MULTIPLAYER", ScoreMode::Best},
  };
  for (const auto& spec : v.get(board))
    if (!addBoard(c, spec)) {
      error = "bad value for board: " + spec + " (SHORT_CODE EVENT_KEY ATTRIBUTE best|latest)";
      return false;
    }
  return true;
}

}  // namespace

Config::Config() {
  std::string ignored;
  fill(*this, pc::SettingValues(catalog()), ignored);
}

const pc::SettingCatalog& settingCatalog() { return catalog(); }

bool parseArgs(Config& config, int argc, const char* const* argv, CommandLine& command, std::string& error) {
  pc::SettingValues values(catalog());
  error = serverFlags.read(values, argc, argv);
  if (!error.empty()) return false;
  command.help = serverFlags.help(values);
  command.printSettingsTable = serverFlags.printSettingsTable(values);
  return fill(config, values, error);
}

std::string settingsHelp() { return catalog().flagHelp(); }

}  // namespace backend
