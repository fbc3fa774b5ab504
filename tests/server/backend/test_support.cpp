#include "test_support.h"

#include "backend/sql_connection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace backend::test {

TempDir::TempDir() {
  std::random_device rd;
  path = std::filesystem::temp_directory_path() / ("pc-backend-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool usingPostgres() {
  const char* url = std::getenv("PC_BACKEND_TEST_DATABASE_URL");
  return url && *url;
}

std::string freshDatabaseUrl(const TempDir& dir) {
  if (!usingPostgres()) return "sqlite:" + (dir.path / "backend.db").string();
  std::string url = std::getenv("PC_BACKEND_TEST_DATABASE_URL");
  std::string error;
  auto conn = openPostgres(url, error);
  EXPECT_TRUE(conn) << error;
  if (conn) {
    EXPECT_TRUE(conn->exec("DROP TABLE IF EXISTS scores, sessions, devices, users CASCADE", error)) << error;
  }
  return url;
}

Config testConfig(const std::string& databaseUrl) {
  Config c;
  c.bind = "127.0.0.1";
  c.port = 0;
  c.database = databaseUrl;
  c.threads = 4;
  c.metricsPort = 0;
  c.keepAliveSeconds = 1;
  c.argon2 = {1, 64, 1};
  c.authPerSecond = 0;
  c.requestsPerSecond = 0;
  return c;
}

TestBackend::TestBackend(const std::function<void(Config&)>& adjust)
    : config(testConfig("sqlite:" + (dir.path / "backend.db").string())) {
  if (adjust) adjust(config);
  auto started = server.start(config);
  if (!started.error.empty()) ADD_FAILURE() << "backend did not start: " << started.error;
  port = started.port;
  metricsPort = started.metricsPort;
  client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_tcp_nodelay(true);
  client->set_read_timeout(std::chrono::seconds(10));
}

TestBackend::~TestBackend() { server.stop(); }

static Answer toAnswer(const httplib::Result& r) {
  Answer a;
  if (!r) return a;
  a.status = r->status;
  a.body = nlohmann::json::parse(r->body, nullptr, false);
  return a;
}

Answer TestBackend::post(const std::string& path, const std::string& body, const std::string& token) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return toAnswer(client->Post(path, headers, body, "application/json"));
}

Answer TestBackend::postJson(const std::string& path, const nlohmann::json& body, const std::string& token) {
  return post(path, body.dump(), token);
}

Answer TestBackend::get(const std::string& path) { return toAnswer(client->Get(path)); }

std::string TestBackend::registerPlayer(const std::string& userName, const std::string& password) {
  Answer a = postJson("/v1/auth/register", {{"displayName", userName}, {"userName", userName}, {"password", password}});
  EXPECT_EQ(a.status, 200) << userName << ": " << a.body.dump();
  return a.body.value("authToken", "");
}

int TestBackend::postScore(const std::string& token, const std::string& eventKey, const std::string& attribute,
                           const std::string& value) {
  return postJson("/v1/events", {{"eventKey", eventKey}, {"attributes", {{attribute, value}}}}, token).status;
}

} // namespace backend::test
