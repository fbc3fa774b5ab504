#include "backend/config.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>

namespace backend {
namespace {

struct Setting {
  const char* name;
  const char* defaultValue;
  const char* doc;
  std::function<bool(Config&, const std::string&)> set;
};

bool toInt(const std::string& s, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= lo && out <= hi;
}

bool toDouble(const std::string& s, double& out) {
  std::istringstream in(s);
  in >> out;
  return !in.fail() && in.eof();
}

template <class T>
std::function<bool(Config&, const std::string&)> intSetting(T Config::*field, std::int64_t lo, std::int64_t hi) {
  return [=](Config& c, const std::string& v) {
    std::int64_t n;
    if (!toInt(v, lo, hi, n)) return false;
    c.*field = static_cast<T>(n);
    return true;
  };
}

std::function<bool(Config&, const std::string&)> doubleSetting(double Config::*field) {
  return [=](Config& c, const std::string& v) { return toDouble(v, c.*field); };
}

std::function<bool(Config&, const std::string&)> textSetting(std::string Config::*field) {
  return [=](Config& c, const std::string& v) {
    c.*field = v;
    return true;
  };
}

std::function<bool(Config&, const std::string&)> argonSetting(std::uint32_t Argon2Params::*field, std::int64_t lo,
                                                              std::int64_t hi) {
  return [=](Config& c, const std::string& v) {
    std::int64_t n;
    if (!toInt(v, lo, hi, n)) return false;
    c.argon2.*field = static_cast<std::uint32_t>(n);
    return true;
  };
}

std::string trim(const std::string& s);

std::function<bool(Config&, const std::string&)> listSetting(std::vector<std::string> Config::*field) {
  return [=](Config& c, const std::string& v) {
    (c.*field).clear();
    std::istringstream in(v);
    std::string item;
    while (std::getline(in, item, ','))
      if (!(item = trim(item)).empty()) (c.*field).push_back(item);
    return true;
  };
}

// "SHORT_CODE EVENT_KEY ATTRIBUTE best|latest": adds a board or redefines one with that code.
bool setBoard(Config& c, const std::string& v) {
  std::istringstream in(v);
  BoardConfig b;
  std::string mode;
  if (!(in >> b.shortCode >> b.eventKey >> b.attribute >> mode) || !(in >> std::ws).eof()) return false;
  if (mode == "best") b.mode = ScoreMode::Best;
  else if (mode == "latest") b.mode = ScoreMode::Latest;
  else return false;
  for (auto& existing : c.boards)
    if (existing.shortCode == b.shortCode) {
      existing = b;
      return true;
    }
  c.boards.push_back(b);
  return true;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

const std::vector<Setting>& settings() {
  static const std::vector<Setting> all = {
      {"bind", "127.0.0.1", "address to listen on (0.0.0.0 for every interface)", textSetting(&Config::bind)},
      {"port", "8090", "TCP port; 0 picks a free one (printed on stderr)", intSetting(&Config::port, 0, 65535)},
      {"database", "sqlite:plumecross-backend.db", "sqlite:PATH or a postgresql:// connection URL",
       textSetting(&Config::database)},
      {"read-connections", "4", "database connections for reads", intSetting(&Config::readConnections, 1, 256)},
      {"rank-source", "memory",
       "memory (in-process order-statistic index) or database (COUNT; for several processes on one PostgreSQL)",
       [](Config& c, const std::string& v) {
         if (v == "memory") c.rankSource = RankSource::Memory;
         else if (v == "database") c.rankSource = RankSource::Database;
         else return false;
         return true;
       }},
      {"sqlite-sync", "full",
       "full: every commit is synced to disk before it is acknowledged (survives power loss); normal: "
       "commits survive crashes and stops but not power loss, with a shorter write latency tail",
       [](Config& c, const std::string& v) {
         if (v != "full" && v != "normal") return false;
         c.sqliteFullSync = v == "full";
         return true;
       }},
      {"tls-cert", "", "PEM certificate chain; with tls-key, serves HTTPS", textSetting(&Config::tlsCert)},
      {"tls-key", "", "PEM private key for tls-cert", textSetting(&Config::tlsKey)},
      {"threads", "0", "I/O threads serving every connection (0: one per core the process may use)",
       intSetting(&Config::threads, 0, 1024)},
      {"keep-alive-seconds", "5", "how long an idle connection waits for its next request",
       intSetting(&Config::keepAliveSeconds, 1, 3600)},
      {"header-timeout-seconds", "10", "time a request head may take to arrive, from its first byte",
       doubleSetting(&Config::headerTimeoutSeconds)},
      {"body-timeout-seconds", "10", "time a request body may take to arrive after the head",
       doubleSetting(&Config::bodyTimeoutSeconds)},
      {"max-header-bytes", "8192", "largest request head (431 beyond)", intSetting(&Config::maxHeaderBytes, 1024, 1 << 20)},
      {"max-header-count", "64", "most header fields in a request (431 beyond)",
       intSetting(&Config::maxHeaderCount, 8, 10000)},
      {"max-connections", "10000", "open connections in all; more are refused at once",
       intSetting(&Config::maxConnections, 1, 1000000)},
      {"max-connections-per-address", "256", "open connections from one client address",
       intSetting(&Config::maxConnectionsPerAddress, 1, 1000000)},
      {"proxy-header", "", "header a trusted proxy puts the client address in (X-Forwarded-For, X-Real-IP); none: the TCP peer is the client",
       textSetting(&Config::proxyHeader)},
      {"trusted-proxies", "127.0.0.1,::1", "comma-separated proxy addresses whose proxy-header is believed",
       listSetting(&Config::trustedProxies)},
      {"login-free-failures", "5", "failed sign-ins per account before it must wait (-1: no back-off)",
       intSetting(&Config::loginFreeFailures, -1, 1000)},
      {"login-backoff-seconds", "1", "the first wait, doubled with every further failure",
       doubleSetting(&Config::loginBackoffSeconds)},
      {"login-backoff-max-seconds", "300", "the longest wait", doubleSetting(&Config::loginBackoffMaxSeconds)},
      {"metrics-bind", "127.0.0.1", "address of the /metrics listener", textSetting(&Config::metricsBind)},
      {"metrics-port", "8091", "port of the /metrics listener; 0 picks a free one, -1: none",
       intSetting(&Config::metricsPort, -1, 65535)},
      {"metrics-token", "", "when set, /metrics on the public listener answers to Authorization: Bearer TOKEN",
       textSetting(&Config::metricsToken)},
      {"max-score", "100000000", "highest value an event may carry",
       intSetting(&Config::maxScore, 0, 1'000'000'000'000'000)},
      {"web-root", "", "folder of the browser build, served under /play/ (none: not served)",
       textSetting(&Config::webRoot)},
      {"max-body-bytes", "16384", "largest request body accepted", intSetting(&Config::maxBodyBytes, 64, 1 << 24)},
      {"max-entry-count", "1000", "most entries one leaderboard request returns",
       intSetting(&Config::maxEntryCount, 1, 100000)},
      {"min-password-length", "8", "shortest password a registration accepts",
       intSetting(&Config::minPasswordLength, 1, 256)},
      {"session-seconds", "2592000", "lifetime of a sign-in token", intSetting(&Config::sessionSeconds, 60, 1LL << 40)},
      {"argon2-iterations", "2", "Argon2id time cost", argonSetting(&Argon2Params::iterations, 1, 100)},
      {"argon2-memory-kib", "19456", "Argon2id memory cost in KiB (tests lower it to stay fast)",
       argonSetting(&Argon2Params::memoryKiB, 8, 4 << 20)},
      {"argon2-parallelism", "1", "Argon2id lanes", argonSetting(&Argon2Params::parallelism, 1, 16)},
      {"max-concurrent-hashes", "4", "password hashes computed at once",
       intSetting(&Config::maxConcurrentHashes, 1, 1024)},
      {"auth-rate", "1", "sign-in and registration requests per second per client (0: no limit)",
       doubleSetting(&Config::authPerSecond)},
      {"auth-burst", "20", "sign-in and registration requests a client may send at once",
       doubleSetting(&Config::authBurst)},
      {"request-rate", "50", "other requests per second per client (0: no limit)",
       doubleSetting(&Config::requestsPerSecond)},
      {"request-burst", "200", "other requests a client may send at once", doubleSetting(&Config::requestsBurst)},
      {"access-log", "false", "log every request line on stderr (true/false)",
       [](Config& c, const std::string& v) {
         if (v != "true" && v != "false") return false;
         c.accessLog = v == "true";
         return true;
       }},
      {"cors-origins", "", "comma-separated browser origins (https://game.example) allowed to call the API; * for any",
       listSetting(&Config::corsOrigins)},
      {"board", "", "SHORT_CODE EVENT_KEY ATTRIBUTE best|latest: adds a board or redefines one (repeatable)",
       setBoard},
  };
  return all;
}


} // namespace

bool applySetting(Config& config, const std::string& name, const std::string& value, std::string& error) {
  for (const auto& s : settings()) {
    if (name != s.name) continue;
    if (s.set(config, value)) return true;
    error = "bad value for " + name + ": " + value;
    return false;
  }
  error = "unknown setting: " + name;
  return false;
}

bool loadConfigFile(Config& config, const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read config file " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      error = path + ":" + std::to_string(number) + ": expected key = value";
      return false;
    }
    if (!applySetting(config, trim(line.substr(0, eq)), trim(line.substr(eq + 1)), error)) {
      error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  return true;
}

bool parseArgs(Config& config, int argc, const char* const* argv, bool& help, std::string& error) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") help = true;
    if (arg == "--config") {
      if (i + 1 >= argc) {
        error = "--config needs a file";
        return false;
      }
      if (!loadConfigFile(config, argv[i + 1], error)) return false;
    }
  }
  if (help) return true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      error = "unexpected argument: " + arg;
      return false;
    }
    if (i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    std::string value = argv[++i];
    if (arg == "--config") continue;
    if (!applySetting(config, arg.substr(2), value, error)) return false;
  }
  return true;
}

std::string settingsHelp() {
  std::string out;
  for (const auto& s : settings())
    out += std::string("  --") + s.name + " (default: " + (*s.defaultValue ? s.defaultValue : "none") + ")\n      " +
           s.doc + "\n";
  return out;
}

} // namespace backend
