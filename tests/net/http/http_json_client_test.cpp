/*
 * Runs the JSON client against a loopback server that reads requests and stays silent, which keeps
 * a request in flight for as long as a test needs. The server works on its own thread, and the
 * tests wait for a request's first bytes before they look at the queue, so the results do not hang
 * on timing. Stopping and overflowing are checked this way; turning a status and text into a
 * response is checked directly, without a connection.
 */
#include "net/http/http_json_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A backend that accepts connections and reads requests but never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below, so that runs
    // side by side do not collide.
    a.sin_port = 0;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd_, 16), 0);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started in the constructor's body, when all members are initialised: serve() uses the list,
    // the mutex and the condition, which are declared after the thread.
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentServer() {
    stop_ = true;
    // The thread must be finished before the sockets are closed, because it polls them and adds to
    // clients_ without a lock.
    thread_.join();
    for (int c : clients_) close(c);
    close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Waits until a request's first bytes have arrived (the client is then blocked on its answer).
  bool waitForRequest() {
    std::unique_lock lock(mu_);
    // The byte count only grows, so a request that arrived before this call is seen at once. False
    // means that ten seconds passed without one.
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return bytes_ > 0; });
  }

 private:
  void serve() {
    while (!stop_) {
      // Rebuilt each round because accepting adds clients. Entry 0 is the listener, and a client
      // accepted in this round is first polled in the next one.
      std::vector<pollfd> fds{{fd_, POLLIN, 0}};
      for (int c : clients_) fds.push_back({c, POLLIN, 0});
      // The 20 ms limit bounds how long a stop goes unnoticed when no traffic wakes the poll.
      if (poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) clients_.push_back(accept(fd_, nullptr, nullptr));
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          std::lock_guard lock(mu_);
          bytes_ += static_cast<size_t>(n);
          cv_.notify_all();
        }
      }
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<int> clients_;
  std::mutex mu_;
  std::condition_variable cv_;
  size_t bytes_ = 0;
};

TEST(HttpJsonClientTest, StoppingAbandonsARequestTheBackendNeverAnswers) {
  SilentServer server;
  std::mutex mu;
  std::vector<std::string> answers;
  auto record = [&](pc::http::HttpJsonResponse r) {
    std::lock_guard lock(mu);
    answers.push_back(r.error);
  };
  // Held by pointer so that the test chooses when it is destroyed, and declared after the mutex
  // and the answers that its callbacks write to.
  auto client = std::make_unique<pc::http::HttpJsonClient>([&] {
    pc::http::HttpJsonClientOptions o;
    o.baseUrl = server.url();
    o.readTimeoutSeconds = 3600;  // the stop must not wait for it: the test would hang
    return o;
  }());
  client->post("/v1/events", {{"eventKey", "x"}}, record);
  client->get("/healthz", record);  // queued behind it
  ASSERT_TRUE(server.waitForRequest());
  EXPECT_EQ(client->pending(), 2u);
  client.reset();  // returns without waiting out the read timeout
  std::lock_guard lock(mu);
  ASSERT_EQ(answers.size(), 2u) << "each request answered exactly once";
  EXPECT_EQ(answers[0], "client stopped");
  EXPECT_EQ(answers[1], "client stopped");
}

TEST(HttpJsonClientTest, AFullQueueRefusesAtOnce) {
  SilentServer server;
  pc::http::HttpJsonClientOptions o;
  o.baseUrl = server.url();
  o.maxQueued = 1;
  pc::http::HttpJsonClient client(o);
  std::string error;
  client.get("/a", [](pc::http::HttpJsonResponse) {});  // in flight
  // The wait makes sure /a has left the queue. If it were still queued, /b would be the one
  // refused, since a request in flight does not use up the single place.
  ASSERT_TRUE(server.waitForRequest());
  client.get("/b", [](pc::http::HttpJsonResponse) {});  // queued
  client.get("/c", [&](pc::http::HttpJsonResponse r) { error = r.error; });
  // Read straight after the call, so the refusal has to run the callback before get() returns.
  EXPECT_EQ(error, "queue full");
}

// What both clients make of an answer's status and text.
TEST(HttpJsonClientTest, AnAnswersTextBecomesItsJsonBodyOrTheErrorThatItIsNotJson) {
  // An empty text is a null body and no error, as a 204 needs. A 404 with JSON keeps its body and
  // an empty error, yet ok is false, so both the status and the error decide it.
  struct Case {
    int status;
    std::string text;
    nlohmann::json body;
    std::string error;
    bool ok;
  };
  const Case cases[] = {
      {200, R"({"coins":12,"name":"Alice"})", {{"coins", 12}, {"name", "Alice"}}, "", true},
      {204, "", nullptr, "", true},
      {201, "[1,2]", {1, 2}, "", true},
      {404, R"({"error":"no such player"})", {{"error", "no such player"}}, "", false},
      {200, "<html>gateway</html>", nullptr, "the answer (HTTP 200) is not JSON", false},
      {502, "Bad Gateway", nullptr, "the answer (HTTP 502) is not JSON", false},
      {200, R"({"coins":)", nullptr, "the answer (HTTP 200) is not JSON", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const pc::http::HttpJsonResponse r = pc::http::toJsonResponse(c.status, c.text);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.ok(), c.ok);
  }
}

}  // namespace
