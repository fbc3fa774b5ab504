#pragma once
// The backend's settings: defaults, the config file (`key = value` lines) and the flags.

#include "backend/passwords.h"
#include "backend/store.h"
#include "base/settings.h"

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

// Every field's default, range and doc is its declaration in config.cpp (the one place they
// are stated): a default-constructed Config holds the declared defaults.
struct Config {
  Config();
  std::string bind;
  int port = 0;  // 0 picks a free port
  std::string database;
  int readConnections = 0;
  RankSource rankSource = RankSource::Memory;
  bool sqliteFullSync = true;
  std::string tlsCert;
  std::string tlsKey;
  int threads = 0;                  // I/O threads; 0: one per core this process may run on
  int keepAliveSeconds = 0;         // idle time before a connection's next request
  double headerTimeoutSeconds = 0;  // a request head must arrive whole within this
  double bodyTimeoutSeconds = 0;    // and its body within this after the head
  size_t maxHeaderBytes = 0;
  size_t maxHeaderCount = 0;
  int maxConnections = 0;
  int maxConnectionsPerAddress = 0;
  std::string proxyHeader;                  // e.g. X-Forwarded-For; empty: the TCP peer is the client
  std::vector<std::string> trustedProxies;  // peers whose proxyHeader is believed
  int loginFreeFailures = 0;                // failed sign-ins per account before it must wait
  double loginBackoffSeconds = 0;           // the first wait, doubled per further failure
  double loginBackoffMaxSeconds = 0;        // the longest wait
  std::string metricsBind;
  int metricsPort = 0;        // -1: no metrics listener; 0 picks a free port
  std::string metricsToken;   // when set, /metrics on the public listener answers to this Bearer token
  std::int64_t maxScore = 0;  // highest value an event may carry
  std::string webRoot;        // folder of the browser build, served under /play/; empty: off
  size_t maxBodyBytes = 0;
  int maxEntryCount = 0;
  int minPasswordLength = 0;
  std::int64_t sessionSeconds = 0;
  Argon2Params argon2;
  int maxConcurrentHashes = 0;
  double authPerSecond = 0;  // sign-in and registration requests per client
  double authBurst = 0;
  double requestsPerSecond = 0;  // every other request per client
  double requestsBurst = 0;
  bool accessLog = false;
  std::string logLevel;                  // the executable's; an embedding program keeps its own
  std::vector<std::string> corsOrigins;  // browser origins allowed to call the API ("*": any)
  std::vector<BoardConfig> boards;       // the two default boards, then what `board` settings add
};

// The backend's setting declarations (each setting is also the flag --NAME).
const pc::SettingCatalog& settingCatalog();
// What the command line asks for besides the settings.
struct CommandLine {
  bool help = false;
  bool printSettingsTable = false;  // the README's settings table, from the declarations
};
// Reads `--config FILE` (`name = value` lines, # comments) first, then every `--name value`
// flag; `config` gets the declared defaults for the rest.
bool parseArgs(Config& config, int argc, const char* const* argv, CommandLine& command, std::string& error);
// One line per setting: flag, meaning, range and default.
std::string settingsHelp();

}  // namespace backend
