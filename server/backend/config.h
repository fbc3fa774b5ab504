#pragma once
// The backend's settings: defaults, the config file (`key = value` lines) and the flags.

#include "backend/passwords.h"
#include "backend/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace backend {

// A leaderboard fed by one event key's attribute.
struct BoardConfig {
  std::string shortCode;
  std::string eventKey;
  std::string attribute;
  ScoreMode mode = ScoreMode::Best;
};

struct Config {
  std::string bind = "127.0.0.1";
  int port = 8090; // 0 picks a free port
  std::string database = "sqlite:plumecross-backend.db";
  int readConnections = 4;
  RankSource rankSource = RankSource::Memory;
  bool sqliteFullSync = true;
  std::string tlsCert;
  std::string tlsKey;
  int threads = 0;          // I/O threads; 0: one per core this process may run on
  int keepAliveSeconds = 5; // idle time before a connection's next request
  double headerTimeoutSeconds = 10; // a request head must arrive whole within this
  double bodyTimeoutSeconds = 10;   // and its body within this after the head
  size_t maxHeaderBytes = 8192;
  size_t maxHeaderCount = 64;
  int maxConnections = 10000;
  int maxConnectionsPerAddress = 256;
  std::string proxyHeader;  // e.g. X-Forwarded-For; empty: the TCP peer is the client
  std::vector<std::string> trustedProxies = {"127.0.0.1", "::1"}; // peers whose proxyHeader is believed
  int loginFreeFailures = 5;           // failed sign-ins per account before it must wait
  double loginBackoffSeconds = 1;      // the first wait, doubled per further failure
  double loginBackoffMaxSeconds = 300; // the longest wait
  std::string metricsBind = "127.0.0.1";
  int metricsPort = 8091; // -1: no metrics listener; 0 picks a free port
  std::string metricsToken; // when set, /metrics on the public listener answers to this Bearer token
  std::int64_t maxScore = 100'000'000; // highest value an event may carry
  std::string webRoot; // folder of the browser build, served under /play/; empty: off
  size_t maxBodyBytes = 16 * 1024;
  int maxEntryCount = 1000;
  int minPasswordLength = 8;
  std::int64_t sessionSeconds = 30 * 24 * 3600;
  Argon2Params argon2;
  int maxConcurrentHashes = 4;
  double authPerSecond = 1.0; // sign-in and registration requests per client
  double authBurst = 20;
  double requestsPerSecond = 50; // every other request per client
  double requestsBurst = 200;
  bool accessLog = false;
  std::vector<std::string> corsOrigins; // browser origins allowed to call the API ("*": any)
  std::vector<BoardConfig> boards = {
      {"LEVEL_PROGRESS", "LEVEL_PROGRESS_EVENT", "PROGRESS", ScoreMode::Best},
      {"LEVEL_PROGRESS_MULTIPLAYER", "LEVEL_PROGRESS_MULTIPLAYER_EVENT", "PROGRESS_MULTIPLAYER", ScoreMode::Best},
  };
};

// Sets one setting by its name; false with `error` for an unknown name or a bad value.
bool applySetting(Config& config, const std::string& name, const std::string& value, std::string& error);
// Reads `key = value` lines (# starts a comment) into `config`.
bool loadConfigFile(Config& config, const std::string& path, std::string& error);
// Applies `--config FILE` first, then every other `--name value` flag; `help` is set by --help.
bool parseArgs(Config& config, int argc, const char* const* argv, bool& help, std::string& error);
// One line per setting: name, default, meaning.
std::string settingsHelp();

} // namespace backend
