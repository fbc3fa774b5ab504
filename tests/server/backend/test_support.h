#pragma once
// A backend on an ephemeral 127.0.0.1 port with a throwaway database, and a blocking client.

#include "backend/server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace backend::test {

// A fresh temporary folder, removed with the object.
struct TempDir {
  TempDir();
  ~TempDir();
  std::filesystem::path path;
};

// The database the storage tests use: PC_BACKEND_TEST_DATABASE_URL (emptied first) when set,
// else a new SQLite file in `dir`.
std::string freshDatabaseUrl(const TempDir& dir);
// True when the tests run against PostgreSQL.
bool usingPostgres();

// Settings that keep the suite fast: cheap Argon2id, no rate limits, any free port.
Config testConfig(const std::string& databaseUrl);

struct Answer {
  int status = 0;
  nlohmann::json body;
};

// A running backend plus a client speaking to it.
class TestBackend {
public:
  // Starts on testConfig() with a new SQLite file, after `adjust` changed what a test needs.
  explicit TestBackend(const std::function<void(Config&)>& adjust = {});
  ~TestBackend();
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }
  Answer post(const std::string& path, const std::string& body, const std::string& token = "");
  Answer postJson(const std::string& path, const nlohmann::json& body, const std::string& token = "");
  Answer get(const std::string& path);
  // Registers a player and returns its token (fails the test otherwise).
  std::string registerPlayer(const std::string& userName, const std::string& password = "password1");
  // Posts one event with a single attribute; returns the HTTP status.
  int postScore(const std::string& token, const std::string& eventKey, const std::string& attribute,
                const std::string& value);

  TempDir dir;
  Config config;
  Server server;
  int port = 0;
  int metricsPort = 0; // the /metrics listener (a free port of its own)
  std::unique_ptr<httplib::Client> client;
};

} // namespace backend::test
