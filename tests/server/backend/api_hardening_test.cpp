// The API's defences: per-account sign-in back-off, the trusted proxy header, /healthz while
// writes fail, the access log, one backend per database, /metrics on its own listener or
// behind a token, and the score cap.

#include "backend/api.h"
#include "backend/store.h"
#include "base/log.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <thread>

namespace backend::test {
namespace {

using nlohmann::json;

// Posts a sign-in that carries the given forwarded address, so one test client can stand for many.
// With no response at all the Answer goes back as constructed, and no caller's status check should
// rely on it.
Answer loginFrom(TestBackend& b, const std::string& forwardedFor, const std::string& name,
                 const std::string& password) {
  auto r = b.client->Post("/v1/auth/login", {{"X-Forwarded-For", forwardedFor}}, loginBody(name, password).dump(),
                          "application/json");
  Answer a;
  if (r) {
    a.status = r->status;
    // With exceptions switched off, a body that is not JSON gives a discarded value instead of
    // throwing out of the test.
    a.body = json::parse(r->body, nullptr, false);
  }
  return a;
}

TEST(BackendHardening, AnAccountBacksOffAfterFailuresFromAnyAddressThenSignsInAgain) {
  TestBackend b([](Config& c) {
    c.loginFreeFailures = 3;
    // First wait and longest wait are equal, so the hold stays at 0.3 s however many failures pile
    // up.
    c.loginBackoffSeconds = 0.3;
    c.loginBackoffMaxSeconds = 0.3;
    c.proxyHeader = "X-Forwarded-For";
  });
  b.registerPlayer("target", "right-password");
  // Guesses spread over addresses still count against the one account.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(loginFrom(b, "198.51.100." + std::to_string(i), "target", "guess" + std::to_string(i)).status, 401);
  // The password is correct and the address is new, so a 429 can only come from the account's own
  // count. This has to run within 0.3 s of the last guess.
  Answer held = loginFrom(b, "198.51.100.77", "target", "right-password");
  EXPECT_EQ(held.status, 429);
  EXPECT_EQ(held.body["error"]["code"], "TOO_MANY_FAILURES");
  // Other accounts are not held.
  b.registerPlayer("bystander", "password1");
  // This address already sent one of the failed guesses, so the 200 also shows that the failure
  // was not held against the address.
  EXPECT_EQ(loginFrom(b, "198.51.100.1", "bystander", "password1").status, 200);
  // Once the wait is over the right password works (the attempts meanwhile do not extend it).
  int status = 0;
  // Polls every 20 ms for at least 4 s before giving up. If a held attempt restarted the 0.3 s
  // wait, polling this often would never get in.
  for (int i = 0; i < 200 && status != 200; ++i) {
    status = loginFrom(b, "198.51.100.77", "target", "right-password").status;
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, 200);
  EXPECT_EQ(loginFrom(b, "198.51.100.1", "target", "wrong").status, 401) << "success reset the count";
}

// Calls clientAddress on hand-built requests, with no server running, because a real connection
// could not choose its TCP peer freely.
TEST(BackendHardening, TheClientAddressComesFromTheProxyHeaderOnlyWhenConfigured) {
  TempDir dir;
  std::string error;
  auto store = openStore("sqlite:" + (dir.path / "a.db").string(), 1, RankSource::Memory, error);
  ASSERT_TRUE(store) << error;
  struct Case {
    const char* header;     // proxy-header setting
    const char* peer;       // TCP peer
    const char* forwarded;  // X-Forwarded-For sent
    const char* client;     // the address the request counts against
  };
  // A forwarded list is judged from its right end, where the nearest proxy writes. With two
  // entries the right one wins, unless it is a proxy's own address, and then the one to its left
  // does. Missing or malformed values fall back to the peer, and IPv6 comes out in lower case.
  const Case cases[] = {
      {"", "127.0.0.1", "203.0.113.9", "127.0.0.1"},                              // no proxy configured: ignored
      {"X-Forwarded-For", "127.0.0.1", "203.0.113.9", "203.0.113.9"},             // from the trusted proxy
      {"X-Forwarded-For", "192.0.2.50", "203.0.113.9", "192.0.2.50"},             // from anyone else: ignored
      {"X-Forwarded-For", "127.0.0.1", "6.6.6.6, 203.0.113.9", "203.0.113.9"},    // client-written entries left of it
      {"X-Forwarded-For", "127.0.0.1", "203.0.113.9, 127.0.0.1", "203.0.113.9"},  // a chain of our own proxies
      {"X-Forwarded-For", "127.0.0.1", "not-an-address", "127.0.0.1"},
      {"X-Forwarded-For", "127.0.0.1", "", "127.0.0.1"},
      {"X-Forwarded-For", "127.0.0.1", "2001:DB8::1", "2001:db8::1"},
      {"X-Real-IP", "127.0.0.1", "203.0.113.9", "127.0.0.1"},  // the header sent is not the configured one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " / " + c.peer + " / " + c.forwarded);
    Config config = testConfig("");
    config.proxyHeader = c.header;
    Api api(config, *store);
    HttpRequest req;
    req.peer = c.peer;
    // An empty string in the table means the header is not sent at all, not that it is sent empty.
    if (*c.forwarded) req.headers.emplace_back("X-Forwarded-For", c.forwarded);
    EXPECT_EQ(api.clientAddress(req), c.client);
  }
  store->close();
}

TEST(BackendHardening, RateLimitsFollowTheForwardedAddressBehindATrustedProxy) {
  TestBackend b([](Config& c) {
    c.proxyHeader = "X-Forwarded-For";
    // One request is regained per 1000 s, so within the test each address has just its burst of 2.
    c.requestsPerSecond = 0.001;
    c.requestsBurst = 2;
  });
  auto get = [&](const char* address) {
    auto r = b.client->Get("/v1/leaderboards/LEVEL_PROGRESS", {{"X-Forwarded-For", address}});
    // No response becomes 0, which matches no expected status, so a dropped connection fails the
    // check instead of crashing on a null result.
    return r ? r->status : 0;
  };
  EXPECT_EQ(get("203.0.113.1"), 200);
  EXPECT_EQ(get("203.0.113.1"), 200);
  EXPECT_EQ(get("203.0.113.1"), 429);
  EXPECT_EQ(get("203.0.113.2"), 200) << "another client behind the same proxy has its own bucket";
  EXPECT_EQ(get("9.9.9.9, 203.0.113.1"), 429) << "a spoofed entry does not buy a new bucket";
}

TEST(BackendHardening, HealthIsDegradedWhileWritesFailAndRecovers) {
  TempDir dir;
  // The backend runs as a child process because a file size limit applies to a whole process. Set
  // on this one, it would also stop the test's own writes.
  BackendProcess p({"--port", "0", "--bind", "127.0.0.1", "--database", "sqlite:" + (dir.path / "full.db").string(),
                    "--argon2-memory-kib", "64", "--argon2-iterations", "1", "--auth-rate", "0", "--request-rate", "0",
                    "--metrics-port", "-1"});
  ASSERT_GT(p.port, 0) << p.startupText;
  httplib::Client c("127.0.0.1", p.port);
  auto reg =
      c.Post("/v1/auth/register", R"({"displayName":"d","userName":"d","password":"password1"})", "application/json");
  ASSERT_TRUE(reg && reg->status == 200);
  std::string token = json::parse(reg->body)["authToken"];
  auto post = [&](int value) {
    auto r = c.Post("/v1/events", {{"Authorization", "Bearer " + token}},
                    R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":")" + std::to_string(value) + "\"}}",
                    "application/json");
    return r ? r->status : 0;
  };
  ASSERT_EQ(post(1), 200);
  EXPECT_EQ(c.Get("/healthz")->status, 200);
  // No file may grow any more: as good as a full disk for the database.
  rlimit normal{};
  // A null new limit only reads the current one, which is kept for restoring below.
  ASSERT_EQ(prlimit(p.pid, RLIMIT_FSIZE, nullptr, &normal), 0);
  rlimit tiny{1, normal.rlim_max};  // the soft limit only, so it can be raised again
  ASSERT_EQ(prlimit(p.pid, RLIMIT_FSIZE, &tiny, nullptr), 0);
  // A write past the limit raises SIGXFSZ, which by default ends a process. Getting a 500 back,
  // and not a lost connection, shows that the backend survived it.
  EXPECT_EQ(post(2), 500);
  auto health = c.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503) << health->body;
  json body = json::parse(health->body);
  EXPECT_EQ(body["status"], "degraded");
  EXPECT_EQ(body["available"], false);
  ASSERT_EQ(prlimit(p.pid, RLIMIT_FSIZE, &normal, nullptr), 0);
  // The limit is lifted on the same running process, so recovery must come without a restart.
  EXPECT_EQ(post(3), 200);
  EXPECT_EQ(c.Get("/healthz")->status, 200);
  auto rank = c.Get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=d");
  ASSERT_TRUE(rank);
  EXPECT_EQ(json::parse(rank->body)["PROGRESS"], 3);
}

TEST(BackendHardening, TheAccessLogEscapesWhatTheClientWrote) {
  // Control bytes, quotes, backslashes and bytes above ASCII become \x and two hex digits. The
  // backslash has to be among them: a client typing \x0a literally is logged as \x5cx0a, distinct
  // from a real newline.
  const std::pair<std::string, std::string> cases[] = {
      {"/plain/path", "/plain/path"},
      {"/a\nforged 200", "/a\\x0aforged 200"},
      {"/q\"uote\\", "/q\\x22uote\\x5c"},
      {"/\xff\x1b[31m", "/\\xff\\x1b[31m"},
  };
  for (const auto& [raw, logged] : cases) EXPECT_EQ(escapeForLog(raw), logged);

  TestBackend b([](Config& c) { c.accessLog = true; });
  pc::processLog().setCapture(true);
  // The process log is shared by everything in this test program, so earlier lines are dropped
  // before the request.
  pc::processLog().clearCaptured();
  RawConnection conn(b.port);
  // Raw bytes go out exactly as written here. The quote also ends the \xff escape; a letter from a
  // to f directly after it would be read as another hex digit.
  conn.send("GET /v1/x%0A\xff\"forged HTTP/1.1\r\nHost: x\r\n\r\n");
  conn.receive(3, "}}");
  // The server is stopped before the captured lines are read, so it is no longer serving while the
  // loop walks them.
  b.server.stop();
  std::vector<pc::LogLine> lines;
  for (const auto& line : pc::processLog().captured())
    if (line.tag == "access") lines.push_back(line);
  pc::processLog().setCapture(false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find(R"("/v1/x%0A\xff\x22forged" 404)"), std::string::npos) << lines[0].text;
  EXPECT_EQ(lines[0].text.find('\n'), std::string::npos);
}

TEST(BackendHardening, ASecondBackendOnTheSameDatabaseIsRefused) {
  TestBackend first;
  Server second;
  auto refused = second.start(first.config);
  EXPECT_EQ(refused.port, 0);
  EXPECT_NE(refused.error.find("already in use by another plumecross-backend"), std::string::npos) << refused.error;
  // The first one serves on, and once it stops the database is free again.
  EXPECT_EQ(first.get("/healthz").status, 200);
  first.server.stop();
  Config again = first.config;
  // This is the Server object that was refused above, so a failed start must leave it able to
  // start later.
  auto started = second.start(again);
  EXPECT_TRUE(started.error.empty()) << started.error;
}

TEST(BackendHardening, MetricsLiveOnTheirOwnListenerOrBehindAToken) {
  TestBackend open;
  ASSERT_GT(open.metricsPort, 0);
  EXPECT_EQ(open.get("/metrics").status, 404) << "not on the public listener without a token";
  httplib::Client scrape("127.0.0.1", open.metricsPort);
  auto metrics = scrape.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->body.find("plumecross_backend_connections_open"), std::string::npos);
  EXPECT_EQ(scrape.Get("/healthz")->status, 200);
  EXPECT_EQ(scrape.Get("/v1/leaderboards/LEVEL_PROGRESS")->status, 404) << "the metrics listener serves no API";

  TestBackend guarded([](Config& c) {
    c.metricsToken = "scrape-secret-123";
    // Port -1 turns the separate listener off, leaving the token as the only way to the metrics.
    // Without a token the public route answers 404; with one it exists and answers 401 until the
    // right bearer value is sent.
    c.metricsPort = -1;
  });
  EXPECT_EQ(guarded.metricsPort, 0);
  EXPECT_EQ(guarded.get("/metrics").status, 401);
  EXPECT_EQ(guarded.client->Get("/metrics", {{"Authorization", "Bearer wrong"}})->status, 401);
  auto allowed = guarded.client->Get("/metrics", {{"Authorization", "Bearer scrape-secret-123"}});
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 200);
  EXPECT_NE(allowed->body.find("plumecross_backend_requests_total"), std::string::npos);
}

TEST(BackendHardening, RequestsRefusedBeforeRoutingAreTimedFromTheirOwnStart) {
  TestBackend b([](Config& c) { c.maxBodyBytes = 128; });
  EXPECT_EQ(b.get("/healthz").status, 200);
  // Long after the last request, a refusal must not be booked as that long.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(b.post("/v1/auth/login", std::string(1000, 'x')).status, 413);
  RawConnection conn(b.port);
  // A single 9000 character header line is refused with 431 while the headers are still being
  // read, yet it is counted under the healthz route.
  conn.send("GET /healthz HTTP/1.1\r\n" + std::string(9000, 'h') + "\r\n\r\n");
  conn.receive(3, "}}");
  httplib::Client scrape("127.0.0.1", b.metricsPort);
  std::string text = scrape.Get("/metrics")->body;
  EXPECT_NE(text.find(R"(plumecross_backend_requests_total{route="login",status="413"} 1)"), std::string::npos) << text;
  // Histogram buckets are cumulative, so a count of 1 here covers any duration up to 0.25 s.
  EXPECT_NE(text.find(R"(plumecross_backend_request_seconds_bucket{route="login",le="0.25"} 1)"), std::string::npos)
      << text;
  EXPECT_NE(text.find(R"(plumecross_backend_requests_total{route="healthz",status="431"} 1)"), std::string::npos)
      << text;
}

TEST(BackendHardening, EventsAboveTheScoreCapAreRefused) {
  TestBackend b([](Config& c) { c.maxScore = 5000; });
  std::string token = b.registerPlayer("capped");
  struct Case {
    const char* value;
    int status;
  };
  // The cap is inclusive: 5000 passes and 5001 does not. The 17 comes last on purpose, as a lower
  // score that is accepted without replacing the best one.
  for (const Case& c : {Case{"5000", 200}, Case{"5001", 400}, Case{"1000000000000000", 400}, Case{"17", 200}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(b.postScore(token, "LEVEL_PROGRESS_EVENT", "PROGRESS", c.value), c.status);
    EXPECT_EQ(b.postScore(token, "LEVEL_PROGRESS_MULTIPLAYER_EVENT", "PROGRESS_MULTIPLAYER", c.value), c.status);
  }
  // Still 5000 after the later 17, and neither refused value reached the board.
  EXPECT_EQ(b.get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=capped").body["PROGRESS"], 5000);
  // The default cap sits above any distance a race can reach and far below 10^15.
  EXPECT_EQ(Config{}.maxScore, 100'000'000);
}

}  // namespace
}  // namespace backend::test
