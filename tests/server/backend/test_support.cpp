/*
 * Gives the server tests their surroundings: throwaway folders, an emptied database, a backend
 * inside the test process or as a child process, and clients for it. TestBackend starts a server
 * on free ports and sends requests through an HTTP client that turns each reply into a status and
 * parsed JSON. BackendProcess learns its port from the child's startup output, so that output must
 * keep its wording. RawConnection works on plain sockets with deadlines, for requests a normal
 * client would not send. Setup problems are mostly recorded as test failures or shown as a port of
 * 0 or a closed connection, rather than thrown.
 */
#include "test_support.h"

#include "backend/sql_connection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; the spawned backend inherits the test's
// environment through it.
extern char** environ;

namespace backend::test {

TempDir::TempDir() {
  std::random_device rd;
  // Two random draws make a clash between test processes running at the same time very unlikely.
  path = std::filesystem::temp_directory_path() / ("pc-backend-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool usingPostgres() {
  const char* url = std::getenv("PC_BACKEND_TEST_DATABASE_URL");
  // A variable that is set but empty counts as not set.
  return url && *url;
}

std::string freshDatabaseUrl(const TempDir& dir) {
  if (!usingPostgres()) return "sqlite:" + (dir.path / "backend.db").string();
  std::string url = std::getenv("PC_BACKEND_TEST_DATABASE_URL");
  std::string error;
  auto conn = openPostgres(url, error);
  EXPECT_TRUE(conn) << error;
  if (conn) {
    // IF EXISTS covers the first run on a new database, and CASCADE drops dependent objects
    // whatever the table order. This erases all four tables, so the variable must point to a
    // database kept for tests.
    EXPECT_TRUE(conn->exec("DROP TABLE IF EXISTS scores, sessions, devices, users CASCADE", error)) << error;
  }
  return url;
}

Config testConfig(const std::string& databaseUrl) {
  Config c;
  c.bind = "127.0.0.1";
  // Port 0 lets the system pick a free one, so suites can run side by side; the real number comes
  // back from start().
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

// The initialiser uses dir, which works because dir is declared before config in the class.
TestBackend::TestBackend(const std::function<void(Config&)>& adjust)
    : config(testConfig("sqlite:" + (dir.path / "backend.db").string())) {
  // Runs before the server starts, as changes to the settings afterwards would come too late.
  if (adjust) adjust(config);
  auto started = server.start(config);
  // ASSERT macros can't be used in a constructor, so the failure is recorded and the test goes on.
  // Tests that depend on the port check it themselves.
  if (!started.error.empty()) ADD_FAILURE() << "backend did not start: " << started.error;
  port = started.port;
  metricsPort = started.metricsPort;
  client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_tcp_nodelay(true);
  client->set_read_timeout(std::chrono::seconds(10));
}

// Stops the server while the folder with its database still exists; the members are destroyed only
// after this body.
TestBackend::~TestBackend() { server.stop(); }

static Answer toAnswer(const httplib::Result& r) {
  Answer a;
  // With no reply at all, the status stays 0, which no HTTP response can have.
  if (!r) return a;
  a.status = r->status;
  // Parsing without exceptions: a body that isn't JSON, such as an HTML page, becomes a discarded
  // value and the status can still be checked.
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

nlohmann::json loginBody(const std::string& name, const std::string& password) {
  return {{"userName", name}, {"password", password}};
}

nlohmann::json registerBody(const std::string& name, const std::string& password) {
  return {{"displayName", name}, {"userName", name}, {"password", password}};
}

std::string TestBackend::registerPlayer(const std::string& userName, const std::string& password) {
  Answer a = postJson("/v1/auth/register", registerBody(userName, password));
  EXPECT_EQ(a.status, 200) << userName << ": " << a.body.dump();
  return a.body.value("authToken", "");
}

int TestBackend::postScore(const std::string& token, const std::string& eventKey, const std::string& attribute,
                           const std::string& value) {
  // The score travels as a JSON string, not a number. The nested braces produce
  // {"attributes":{"<attribute>":"<value>"}}.
  return postJson("/v1/events", {{"eventKey", eventKey}, {"attributes", {{attribute, value}}}}, token).status;
}

BackendProcess::BackendProcess(std::vector<std::string> args) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard error goes into the pipe, where the startup text is read from.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  args.insert(args.begin(), PC_BACKEND_EXECUTABLE);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so the vector must not change between here and
  // the spawn; the program name is inserted beforehand for that reason.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  EXPECT_EQ(posix_spawn(&pid, PC_BACKEND_EXECUTABLE, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end, or the read loop would never see end of file when the
  // child exits before listening.
  close(fds[1]);
  // Reads byte by byte and stops once " (http" appears, which follows the port, or when the child
  // closes its end.
  char c;
  while (startupText.find(" (http") == std::string::npos && read(fds[0], &c, 1) == 1) startupText += c;
  close(fds[0]);
  auto at = startupText.find("listening on 127.0.0.1:");
  if (at != std::string::npos) port = std::atoi(startupText.c_str() + at + 23);
}

BackendProcess::~BackendProcess() {
  // The check matters: kill() with -1 would signal every process the user may signal.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

int BackendProcess::terminate() {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // The child has been reaped and its pid may be reused, so the destructor must not signal it
  // again.
  pid = -1;
  return status;
}

long BackendProcess::residentKiB() const {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  // Once the process is gone its status file can't be opened, the loop never runs and the result
  // is 0.
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

RawConnection::RawConnection(int port, const std::string& sourceAddress) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  int yes = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  if (!sourceAddress.empty()) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, sourceAddress.c_str(), &local.sin_addr);
    // The local port is left at 0, so only the source address is fixed and the system picks the
    // port.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(const std::string& data) {
  size_t sent = 0;
  while (fd_ >= 0 && sent < data.size()) {
    // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return; otherwise SIGPIPE would end the whole test process.
    ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return fd_ >= 0;
}

std::string RawConnection::receive(double seconds, const std::string& until) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (fd_ >= 0) {
    // The remaining time is worked out anew each round, so a peer that sends a little at a time
    // can't stretch the wait beyond the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[16384];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    // Searches everything received so far, because the marker may be split over two reads. Bytes
    // after the marker can be included in the result.
    if (!until.empty() && out.find(until) != std::string::npos) break;
  }
  return out;
}

bool RawConnection::closedWithin(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (fd_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[16384];
    // Data that still arrives is read and dropped, since the end of the stream only shows up after
    // it. A timeout means the peer kept the connection open.
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
  return true;
}

void raiseFileLimit() {
  rlimit files{};
  // Raising the soft limit up to the hard one needs no privileges.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

}  // namespace backend::test
