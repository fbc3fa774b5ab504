#pragma once
// A backend on an ephemeral 127.0.0.1 port with a throwaway database, and a blocking client.

#include "backend/server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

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

// The bodies of a sign-in and of a registration under `name` (also the display name).
nlohmann::json loginBody(const std::string& name, const std::string& password);
nlohmann::json registerBody(const std::string& name, const std::string& password);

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
  int metricsPort = 0;  // the /metrics listener (a free port of its own)
  std::unique_ptr<httplib::Client> client;
};

// plumecross-backend run as its own process with `args`; the port is read from what it prints.
struct BackendProcess {
  explicit BackendProcess(std::vector<std::string> args);
  ~BackendProcess();  // kills it if it still runs
  // SIGTERM, then the wait status.
  int terminate();
  // Resident memory in KiB (VmRSS), 0 once it has gone.
  long residentKiB() const;
  pid_t pid = -1;
  int port = 0;
  std::string startupText;  // what it printed until it listened
};

// A raw TCP connection for speaking (or misspeaking) HTTP by hand.
class RawConnection {
 public:
  // Connects from `sourceAddress` (any 127.x.y.z works on loopback) when given.
  explicit RawConnection(int port, const std::string& sourceAddress = "");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool connected() const { return fd_ >= 0; }
  // Sends everything; false once the peer no longer takes data.
  bool send(const std::string& data);
  // Reads what arrives within `seconds`, until the peer closes or `until` appears.
  std::string receive(double seconds, const std::string& until = "");
  // True when the peer has closed the connection (read returns end of file or a reset) within `seconds`.
  bool closedWithin(double seconds);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Raises this process's open-file limit to the hard limit.
void raiseFileLimit();

}  // namespace backend::test
