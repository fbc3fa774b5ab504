// plumecross-backend against hostile clients: every attack is bounded in time, a normal client
// keeps being served meanwhile, the server's memory stays bounded and no acknowledged write is
// lost. Plus the connection-level refusals one by one, and the order in which one I/O thread
// serves what is ready at once.

#include "backend/http_server.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace backend::test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::vector<std::string> hostileFlags(const TempDir& dir) {
  return {"--port", "0", "--bind", "127.0.0.1", "--database", "sqlite:" + (dir.path / "hostile.db").string(),
          "--argon2-memory-kib", "64", "--argon2-iterations", "1", "--auth-rate", "0", "--request-rate", "0",
          "--metrics-port", "-1", "--threads", "2", "--header-timeout-seconds", "1", "--body-timeout-seconds", "1",
          "--keep-alive-seconds", "60",
          // The attacks aim at the connections; a loaded disk's fsync would only blur the picture.
          "--sqlite-sync", "normal"};
}

std::string registerOver(httplib::Client& c, const std::string& name) {
  auto r = c.Post("/v1/auth/register", registerBody(name, "password1").dump(), "application/json");
  if (!r || r->status != 200) return "";
  return json::parse(r->body)["authToken"];
}

int postOver(httplib::Client& c, const std::string& token, int value) {
  json body = {{"eventKey", "LEVEL_PROGRESS_EVENT"}, {"attributes", {{"PROGRESS", std::to_string(value)}}}};
  auto r = c.Post("/v1/events", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
  return r ? r->status : 0;
}

// The source address of attacker number `i`: loopback has all of 127/8, so a few thousand
// connections spread over many addresses stay under the per-address cap.
std::string attackerAddress(int i) { return "127.0.1." + std::to_string(2 + i % 200); }

TEST(BackendHostile, AttacksAreBoundedAndANormalClientIsServedThroughout) {
  raiseFileLimit();
  TempDir dir;
  BackendProcess server(hostileFlags(dir));
  ASSERT_GT(server.port, 0) << server.startupText;
  const int port = server.port;
  long baselineKiB = server.residentKiB();

  // The read timeout only catches a hang; how fast the normal client is answered under attack is
  // a figure of the backend benchmark, not a pass mark here.
  httplib::Client normal("127.0.0.1", port);
  normal.set_read_timeout(std::chrono::seconds(60));
  std::string token = registerOver(normal, "honest");
  ASSERT_FALSE(token.empty());

  std::atomic<bool> attacking{true};
  std::atomic<long> peakKiB{0};
  std::vector<std::thread> attackers;

  // Slow heads: a header byte every 200 ms never completes the head.
  std::atomic<int> slowClosed{0};
  constexpr int kSlow = 100;
  attackers.emplace_back([&] {
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlow; ++i) {
      slow.push_back(std::make_unique<RawConnection>(port, attackerAddress(i)));
      slow.back()->send("POST /v1/events HTTP/1.1\r\nHost: x\r\n");
    }
    auto start = Clock::now();
    while (since(start) < 60 && slowClosed < kSlow) {  // a bound for a hang only
      for (auto& c : slow)
        if (c && !c->send("X")) {
          c.reset();
          ++slowClosed;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });

  // Idle connections: thousands, spread over addresses; they may stay open, but cost no service.
  std::atomic<int> idleOpen{0};
  attackers.emplace_back([&] {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 3000 && attacking; ++i) {
      idle.push_back(std::make_unique<RawConnection>(port, attackerAddress(i)));
      if (idle.back()->connected()) ++idleOpen;
    }
    while (attacking) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });

  // Busy keep-alive connections fetching the board as fast as they can.
  for (int i = 0; i < 70; ++i)
    attackers.emplace_back([&, i] {
      RawConnection c(port, attackerAddress(i));
      const std::string request = "GET /v1/leaderboards/LEVEL_PROGRESS?entryCount=700 HTTP/1.1\r\nHost: x\r\n\r\n";
      while (attacking && c.send(request)) c.receive(2, "]}");
    });

  // An endless chunked body and an endless head: each is refused and closed after a bounded
  // amount of data.
  struct Flood {
    std::string answer;
    size_t sent = 0;
  };
  Flood chunked, headers;
  attackers.emplace_back([&] {
    RawConnection c(port, "127.0.2.1");
    auto start = Clock::now();
    c.send("POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "100000\r\n" + std::string(0x100000, 'a') + "\r\n";
    while (chunked.sent < (1u << 30) && since(start) < 20 && c.send(chunk)) chunked.sent += chunk.size();
    chunked.answer = c.receive(30, "\r\n\r\n");
  });
  attackers.emplace_back([&] {
    RawConnection c(port, "127.0.2.2");
    auto start = Clock::now();
    c.send("GET /healthz HTTP/1.1\r\nHost: x\r\n");
    std::string block;
    for (int i = 0; i < 1000; ++i) block += "X-Filler-" + std::to_string(i) + ": v\r\n";
    while (headers.sent < 1'000'000 * 16u && since(start) < 20 && c.send(block)) headers.sent += block.size();
    headers.answer = c.receive(30, "\r\n\r\n");
  });

  attackers.emplace_back([&] {
    while (attacking) {
      long kib = server.residentKiB();
      if (kib > peakKiB) peakKiB = kib;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  // The normal client, all along: posts (each acknowledged one must survive) and reads.
  int acknowledged = 0;
  auto start = Clock::now();
  for (int value = 1; since(start) < 6; ++value) {
    int status = postOver(normal, token, value);
    ASSERT_EQ(status, 200) << "post " << value << " after " << since(start) << " s";
    acknowledged = value;
    auto board = normal.Get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=honest");
    ASSERT_TRUE(board && board->status == 200) << "read after " << since(start) << " s";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  attacking = false;
  for (auto& t : attackers) t.join();

  EXPECT_GT(acknowledged, 1) << "the normal client was served while the attacks ran";
  EXPECT_EQ(slowClosed.load(), kSlow) << "slow heads are cut off by the head deadline";
  EXPECT_GT(idleOpen.load(), 2000) << "idle connections are accepted: they cost memory, not service";
  EXPECT_NE(chunked.answer.find("413"), std::string::npos) << chunked.answer.substr(0, 200);
  EXPECT_LT(chunked.sent, 256u << 20) << "the server stopped reading the chunked body";
  EXPECT_NE(headers.answer.find("431"), std::string::npos) << headers.answer.substr(0, 200);
  EXPECT_LT(headers.sent, 64u << 20);
  EXPECT_LT(peakKiB - baselineKiB, 400 * 1024) << "resident memory grew from " << baselineKiB << " KiB";

  // Nothing acknowledged was lost.
  auto rank = normal.Get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=honest");
  ASSERT_TRUE(rank && rank->status == 200);
  EXPECT_EQ(json::parse(rank->body)["PROGRESS"], acknowledged);
}

TEST(BackendHostile, ConnectionCapsRefuseTheExcessAndServeOthers) {
  raiseFileLimit();
  TempDir dir;
  auto flags = hostileFlags(dir);
  flags.insert(flags.end(), {"--max-connections-per-address", "20", "--max-connections", "50"});
  BackendProcess server(flags);
  ASSERT_GT(server.port, 0) << server.startupText;
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 20; ++i) held.push_back(std::make_unique<RawConnection>(server.port, "127.0.3.1"));
  // The 21st from that address gets a 503 and is closed; another address is still served.
  RawConnection extra(server.port, "127.0.3.1");
  std::string refused = extra.receive(3, "}}");
  EXPECT_NE(refused.find("503"), std::string::npos) << refused;
  EXPECT_NE(refused.find("TOO_MANY_CONNECTIONS"), std::string::npos);
  RawConnection other(server.port, "127.0.3.2");
  ASSERT_TRUE(other.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_NE(other.receive(3, "}").find("200 OK"), std::string::npos);
  // The total cap holds across addresses.
  for (int i = 0; i < 29; ++i)
    held.push_back(std::make_unique<RawConnection>(server.port, "127.0.3." + std::to_string(10 + i)));
  RawConnection over(server.port, "127.0.3.99");
  EXPECT_NE(over.receive(3, "}}").find("503"), std::string::npos);
  // Closing some makes room again.
  held.resize(10);
  bool served = false;
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    RawConnection again(server.port, "127.0.3.99");
    served = again.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n") &&
             again.receive(3, "}").find("200 OK") != std::string::npos;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(served);
}

TEST(BackendHostile, OversizedRequestsAreRefusedAndClosed) {
  TestBackend b([](Config& c) {
    c.maxBodyBytes = 1024;
    c.maxHeaderBytes = 2048;
    c.maxHeaderCount = 16;
  });
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  };
  std::string manyHeaders, bigHeader = "X-Big: " + std::string(4000, 'h') + "\r\n";
  for (int i = 0; i < 20; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
  std::string body(2000, 'b');
  std::string chunkedBody;
  for (int i = 0; i < 4; ++i) chunkedBody += "200\r\n" + std::string(0x200, 'c') + "\r\n";
  const Case cases[] = {
      {"declared length", "POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2000\r\n\r\n" + body, "413"},
      {"chunked",
       "POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunkedBody + "0\r\n\r\n",
       "413"},
      {"header count", "GET /healthz HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n", "431"},
      {"header size", "GET /healthz HTTP/1.1\r\nHost: x\r\n" + bigHeader + "\r\n", "431"},
      {"not HTTP", "HELLO THERE\r\n\r\n", "400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection conn(b.port);
    conn.send(c.request);
    std::string answer = conn.receive(3, "}}");
    EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_TRUE(conn.closedWithin(3));
  }
  // A body just under the limit, chunked, is read whole.
  RawConnection fine(b.port);
  std::string json = R"({"userName":"nobody","password":"whatever1"})";
  char size[16];
  std::snprintf(size, sizeof size, "%zx", json.size());
  fine.send("POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
            "\r\n" + json + "\r\n0\r\n\r\n");
  EXPECT_EQ(fine.receive(3, "}}").rfind("HTTP/1.1 401", 0), 0u);
}

TEST(BackendHostile, ARefusedRequestsBodyNeverRunsAsTheNextRequest) {
  TestBackend b([](Config& c) {
    c.requestsPerSecond = 0.001;
    c.requestsBurst = 1;
    c.authPerSecond = 0.001;
    c.authBurst = 1;
  });
  // The first request spends the burst; the second is refused while its body would read as a
  // request of its own if it were left on the connection.
  RawConnection conn(b.port);
  const std::string login = R"({"userName":"nobody","password":"whatever1"})";
  conn.send("POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(login.size()) + "\r\n\r\n" +
            login);
  ASSERT_EQ(conn.receive(3, "}}").rfind("HTTP/1.1 401", 0), 0u);
  const std::string smuggled = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  conn.send("POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(smuggled.size()) +
            "\r\n\r\n" + smuggled);
  std::string answers = conn.receive(2);
  EXPECT_EQ(answers.rfind("HTTP/1.1 429", 0), 0u) << answers;
  EXPECT_EQ(answers.find("HTTP/1.1", 5), std::string::npos) << "one answer only: " << answers;
  EXPECT_EQ(answers.find("\"available\""), std::string::npos);
}

TEST(BackendHostile, SlowHeadsAndBodiesAreCutOffByTheirDeadlines) {
  TestBackend b([](Config& c) {
    c.headerTimeoutSeconds = 0.5;
    c.bodyTimeoutSeconds = 0.5;
    c.keepAliveSeconds = 30;
  });
  RawConnection head(b.port), body(b.port), idle(b.port);
  head.send("GET /healthz HTTP/1.1\r\n");
  body.send("POST /v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{");
  EXPECT_TRUE(head.closedWithin(5));
  EXPECT_TRUE(body.closedWithin(5));
  // An idle keep-alive connection is not a slow head: it stays until its own timeout.
  EXPECT_FALSE(idle.closedWithin(1));
  idle.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(idle.receive(3, "}").rfind("HTTP/1.1 200", 0), 0u);
}

// Answers every request with its own method and path; "POST /block" holds the I/O thread
// until released; GET /big?n answers n bytes. Records the order requests were handled in.
class RecordingHandler final : public HttpHandler {
 public:
  void handle(const HttpRequest& request, HttpDone done) override {
    if (onHandle) onHandle(request);
    if (request.path == "/block") {
      std::unique_lock lock(mutex_);
      blocked_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
    }
    HttpResponse response;
    response.contentType = "text/plain";
    if (request.path == "/big") {
      size_t n = std::stoul(request.query);
      response.body.resize(n);
      for (size_t i = 0; i < n; ++i) response.body[i] = static_cast<char>('a' + i % 26);
    } else {
      response.body = request.method + " " + request.path;
    }
    {
      std::lock_guard lock(mutex_);
      handled_.push_back(request.method + " " + request.path);
    }
    done(std::move(response));
  }
  HttpResponse refusal(const HttpRequest&, int status) override {
    HttpResponse response;
    response.status = status;
    return response;
  }
  void answered(const HttpRequest&, const HttpResponse&, double) override {}

  bool waitUntilBlocked() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return blocked_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> handled() {
    std::lock_guard lock(mutex_);
    return handled_;
  }
  std::function<void(const HttpRequest&)> onHandle;  // set before the requests it sees arrive

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool blocked_ = false, released_ = false;
  std::vector<std::string> handled_;
};

struct OneThreadServer {
  OneThreadServer() : server(1, HttpLimits{}) {
    std::string error;
    port = server.listen("127.0.0.1", 0, handler, error);
    server.run();
  }
  RecordingHandler handler;
  HttpServer server;
  int port = 0;
};

std::string request(const std::string& method, const std::string& target) {
  return method + " " + target + " HTTP/1.1\r\nHost: x\r\n" + (method == "POST" ? "Content-Length: 0\r\n" : "") +
         "\r\n";
}

// The answers' bodies on `conn`, read until `count` whole answers have arrived.
std::vector<std::string> answerBodies(RawConnection& conn, size_t count) {
  std::vector<std::string> bodies;
  std::string in;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (bodies.size() < count && Clock::now() < deadline) {
    size_t end = in.find("\r\n\r\n");
    size_t at = in.find("Content-Length: ");
    if (end != std::string::npos && at < end) {
      size_t length = std::stoul(in.substr(at + 16));
      if (in.size() >= end + 4 + length) {
        bodies.push_back(in.substr(end + 4, length));
        in.erase(0, end + 4 + length);
        continue;
      }
    }
    pollfd p{conn.fd(), POLLIN, 0};
    if (::poll(&p, 1, 1000) < 0) break;
    char buf[65536];
    ssize_t n = p.revents ? ::recv(conn.fd(), buf, sizeof buf, 0) : -1;
    if (n == 0) break;
    if (n > 0) in.append(buf, static_cast<size_t>(n));
  }
  return bodies;
}

// Waits until everything sent on `conn` is acknowledged by the server's kernel, that is, lies
// in the server's socket ready to be read; false after 5 s.
bool delivered(const RawConnection& conn) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    int queued = -1;
    if (::ioctl(conn.fd(), SIOCOUTQ, &queued) == 0 && queued == 0) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The answer to a first request on `c`: afterwards its session waits for its next request.
std::vector<std::string> warm(RawConnection& c) {
  c.send(request("GET", "/warm"));
  return answerBodies(c, 1);
}
const std::vector<std::string> kWarmed{"GET /warm"};

// Holds the server's one I/O thread in a handler, reached through `blocker`, until
// s.handler.release(); true once it is held.
bool holdThread(OneThreadServer& s, RawConnection& blocker) {
  blocker.send(request("POST", "/block"));
  return s.handler.waitUntilBlocked();
}

// POST /post<i> on the i-th of `posters`.
void sendPosts(std::vector<std::unique_ptr<RawConnection>>& posters) {
  for (size_t i = 0; i < posters.size(); ++i) posters[i]->send(request("POST", "/post" + std::to_string(i)));
}

TEST(HttpServerOrder, AReadyReadIsAnsweredBeforeThePostsThatBecameReadyWithIt) {
  OneThreadServer s;
  ASSERT_GT(s.port, 0);
  constexpr int kPosters = 32;
  std::vector<std::unique_ptr<RawConnection>> posters;
  for (int i = 0; i < kPosters; ++i) posters.push_back(std::make_unique<RawConnection>(s.port));
  RawConnection reader(s.port), blocker(s.port);
  // Every connection has been served once: its session waits for its next request.
  for (auto* c : {&reader, &blocker}) ASSERT_EQ(warm(*c), kWarmed);
  for (auto& c : posters) ASSERT_EQ(warm(*c).size(), 1u);
  // While the thread is held, the posts and then the read arrive: all ready at once.
  ASSERT_TRUE(holdThread(s, blocker));
  sendPosts(posters);
  reader.send(request("GET", "/read"));
  for (auto& c : posters) ASSERT_TRUE(delivered(*c));
  ASSERT_TRUE(delivered(reader));
  s.handler.release();

  EXPECT_EQ(answerBodies(reader, 1), std::vector<std::string>{"GET /read"});
  for (int i = 0; i < kPosters; ++i)
    EXPECT_EQ(answerBodies(*posters[static_cast<size_t>(i)], 1),
              std::vector<std::string>{"POST /post" + std::to_string(i)});
  EXPECT_EQ(answerBodies(blocker, 1), std::vector<std::string>{"POST /block"});
  auto handled = s.handler.handled();
  auto read = std::find(handled.begin(), handled.end(), "GET /read");
  ASSERT_NE(read, handled.end());
  for (int i = 0; i < kPosters; ++i) {
    auto post = std::find(handled.begin(), handled.end(), "POST /post" + std::to_string(i));
    EXPECT_LT(read - handled.begin(), post - handled.begin()) << "post " << i << " went before the read";
  }
}

TEST(HttpServerOrder, PostsReadyBesideAFloodOfReadsGoBeforeTheReadsThatFollow) {
  OneThreadServer s;
  ASSERT_GT(s.port, 0);
  constexpr int kPosters = 16, kReaders = 40;
  std::vector<std::unique_ptr<RawConnection>> posters, readers;
  for (int i = 0; i < kPosters; ++i) posters.push_back(std::make_unique<RawConnection>(s.port));
  for (int i = 0; i < kReaders; ++i) readers.push_back(std::make_unique<RawConnection>(s.port));
  RawConnection blocker(s.port);
  ASSERT_EQ(warm(blocker).size(), 1u);
  for (auto* group : {&posters, &readers})
    for (auto& c : *group) ASSERT_EQ(warm(*c).size(), 1u);
  ASSERT_TRUE(holdThread(s, blocker));
  sendPosts(posters);
  // Each reader has a second read right behind its first: as much read work again as soon as
  // the first ones are answered.
  for (int i = 0; i < kReaders; ++i)
    readers[static_cast<size_t>(i)]->send(request("GET", "/first" + std::to_string(i)) +
                                          request("GET", "/second" + std::to_string(i)));
  for (auto* group : {&posters, &readers})
    for (auto& c : *group) ASSERT_TRUE(delivered(*c));
  s.handler.release();
  for (auto& c : readers) EXPECT_EQ(answerBodies(*c, 2).size(), 2u);
  for (auto& c : posters) EXPECT_EQ(answerBodies(*c, 1).size(), 1u);
  EXPECT_EQ(answerBodies(blocker, 1).size(), 1u);
  auto handled = s.handler.handled();
  size_t lastPost = 0, firstSecond = handled.size();
  for (size_t i = 0; i < handled.size(); ++i) {
    if (handled[i].rfind("POST /post", 0) == 0) lastPost = i;
    if (handled[i].rfind("GET /second", 0) == 0) firstSecond = std::min(firstSecond, i);
  }
  // The first reads were answered at once; the posts that were ready with them all go before
  // the reads that followed.
  EXPECT_LT(lastPost, firstSecond);
}

TEST(HttpServerOrder, ConnectionsWaitingInTheBacklogAreAllTakenInBeforeAnyOfThemIsServed) {
  OneThreadServer s;
  ASSERT_GT(s.port, 0);
  RawConnection blocker(s.port);
  ASSERT_EQ(warm(blocker).size(), 1u);
  ASSERT_TRUE(holdThread(s, blocker));
  // While the thread is held, new clients connect and send their request: the kernel has
  // accepted them, the server has not.
  constexpr int kClients = 200;
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<RawConnection>(s.port));
    clients.back()->send(request("GET", "/new" + std::to_string(i)));
  }
  for (auto& c : clients) ASSERT_TRUE(delivered(*c));
  std::atomic<std::uint64_t> acceptedAtFirst{0};
  s.handler.onHandle = [&](const HttpRequest& r) {
    if (r.path.rfind("/new", 0) == 0 && acceptedAtFirst == 0) acceptedAtFirst = s.server.stats().accepted;
  };
  s.handler.release();
  for (int i = 0; i < kClients; ++i)
    EXPECT_EQ(answerBodies(*clients[static_cast<size_t>(i)], 1), std::vector<std::string>{"GET /new" + std::to_string(i)});
  // One connection taken per trip through the thread's queue would have served the first
  // newcomers while most still waited in the backlog, each behind a whole trip.
  EXPECT_EQ(acceptedAtFirst.load(), 1u + kClients);
}

TEST(HttpServerOrder, PipelinedRequestsAndAnswersLargerThanTheSocketBufferArriveWholeInOrder) {
  OneThreadServer s;
  ASSERT_GT(s.port, 0);
  RawConnection conn(s.port);
  // Far beyond what the socket takes at once: the rest is written as the client reads.
  const size_t big = 8u << 20;
  conn.send(request("GET", "/big?" + std::to_string(big)) + request("POST", "/second") + request("GET", "/third") +
            request("GET", "/big?100") + request("POST", "/fifth"));
  auto bodies = answerBodies(conn, 5);
  ASSERT_EQ(bodies.size(), 5u);
  ASSERT_EQ(bodies[0].size(), big);
  bool pattern = true;
  for (size_t i = 0; i < big && pattern; i += 4093) pattern = bodies[0][i] == static_cast<char>('a' + i % 26);
  EXPECT_TRUE(pattern);
  EXPECT_EQ(bodies[1], "POST /second");
  EXPECT_EQ(bodies[2], "GET /third");
  EXPECT_EQ(bodies[3].size(), 100u);
  EXPECT_EQ(bodies[4], "POST /fifth");
  // The connection is still good for the next request.
  conn.send(request("GET", "/after"));
  EXPECT_EQ(answerBodies(conn, 1), std::vector<std::string>{"GET /after"});
}

}  // namespace
}  // namespace backend::test
