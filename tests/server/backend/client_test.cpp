// pc_http against the real backend: the game's sign-in flow through BackendApi, transport
// errors, TLS, and the installation secret.

#include "net/http/backend_api.h"
#include "base/secret.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

namespace backend::test {
namespace {

using pc::makeInstallationSecret;
using pc::http::BackendApi;
using pc::http::HttpJsonResponse;

// Turns a callback into a value the test can wait for.
struct Waiter {
  // A promise can be set once and its future taken once, so a Waiter serves a single request.
  std::promise<HttpJsonResponse> promise;
  pc::http::HttpJsonCallback callback() {
    // Captures `this`, so the Waiter must neither move nor go away before the callback has run.
    return [this](HttpJsonResponse r) { promise.set_value(std::move(r)); };
  }
  // Blocks with no time limit and relies on the client answering every request, failures included.
  HttpJsonResponse get() { return promise.get_future().get(); }
};

// One timeout value covers both connecting and reading.
pc::http::HttpJsonClientOptions opts(const std::string& url, double timeout = 5, size_t maxQueued = 256) {
  pc::http::HttpJsonClientOptions o;
  o.baseUrl = url;
  o.connectTimeoutSeconds = o.readTimeoutSeconds = timeout;
  o.maxQueued = maxQueued;
  return o;
}

// Makes an asynchronous call synchronous: `send` starts the request with the callback it is given,
// and the Waiter stays on this stack frame until the answer is in.
HttpJsonResponse call(const std::function<void(pc::http::HttpJsonCallback)>& send) {
  Waiter w;
  send(w.callback());
  return w.get();
}

TEST(BackendClient, SignInFallsBackToRegistrationThenPostsAndReadsTheBoard) {
  TestBackend b;
  BackendApi api(opts(b.baseUrl()));
  EXPECT_TRUE(call([&](auto cb) { api.available(cb); }).ok());
  EXPECT_TRUE(call([&](auto cb) { api.authenticateDevice("device-7", cb); }).ok());
  const std::string password = makeInstallationSecret();
  auto login = call([&](auto cb) { api.authenticate("Chick", password, cb); });
  EXPECT_EQ(login.status, 401);
  EXPECT_TRUE(login.error.empty()) << "an HTTP error answer is still a JSON answer";
  EXPECT_EQ(login.body["error"]["code"], "UNRECOGNISED");
  // A refused sign-in leaves no token behind. Registering stores one in the client, and logEvent
  // below depends on it, as it is passed none.
  EXPECT_TRUE(api.token().empty());
  auto reg = call([&](auto cb) { api.registerPlayer("Chick", "Chick", password, cb); });
  ASSERT_TRUE(reg.ok()) << reg.body.dump() << reg.error;
  EXPECT_EQ(reg.body["displayName"], "Chick");
  EXPECT_FALSE(api.token().empty());
  auto posted = call([&](auto cb) {
    api.logEvent("LEVEL_PROGRESS_MULTIPLAYER_EVENT", {{"PROGRESS_MULTIPLAYER", "2"}}, cb);
  });
  EXPECT_TRUE(posted.ok()) << posted.body.dump();
  auto board = call([&](auto cb) { api.leaderboard("LEVEL_PROGRESS_MULTIPLAYER", 700, cb); });
  ASSERT_TRUE(board.ok());
  ASSERT_EQ(board.body["entries"].size(), 1u);
  EXPECT_EQ(board.body["entries"][0]["PROGRESS_MULTIPLAYER"], 2);
  // A second installation's sign-in with the same name is refused: its secret differs.
  BackendApi other(opts(b.baseUrl()));
  EXPECT_EQ(call([&](auto cb) { other.authenticate("Chick", makeInstallationSecret(), cb); }).status, 401);
}

TEST(BackendClient, RequestsSentTogetherAllAnswer) {
  TestBackend b;
  pc::http::HttpJsonClient client(opts(b.baseUrl()));
  constexpr int kCount = 20;
  // Created at full size, since growing the vector later would move Waiters whose callbacks
  // already point to them.
  std::vector<Waiter> waiters(kCount);
  // All 20 are sent before the first wait, well under the queue limit of 256 that opts() sets.
  for (auto& w : waiters) client.get("/v1/leaderboards/LEVEL_PROGRESS?entryCount=700", w.callback());
  for (auto& w : waiters) EXPECT_TRUE(w.get().ok());
  EXPECT_EQ(client.pending(), 0u);
}

TEST(BackendClient, TransportFailuresAndNonJsonAnswersAreErrors) {
  int freePort;
  {
    TestBackend b;
    freePort = b.port;  // closed once the backend stops
  }
  pc::http::HttpJsonClient down(opts("http://127.0.0.1:" + std::to_string(freePort), 2));
  auto r = call([&](auto cb) { down.get("/healthz", cb); });
  EXPECT_FALSE(r.ok());
  // Status 0 means that no HTTP answer arrived at all.
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());

  TestBackend b;
  pc::http::HttpJsonClient client(opts(b.baseUrl()));
  auto page = call([&](auto cb) { client.get("/", cb); });
  // The page arrives with status 200 but is HTML, so ok() has to look at more than the status.
  EXPECT_EQ(page.status, 200);
  EXPECT_FALSE(page.ok());
  EXPECT_NE(page.error.find("not JSON"), std::string::npos);
}

TEST(BackendClient, QueuedRequestsFailWhenTheQueueIsFullOrTheClientStops) {
  TestBackend b;
  // Answers and mutex are declared outside the block because callbacks may still run while the
  // client is being destroyed at its end.
  std::vector<HttpJsonResponse> answers;
  std::mutex mutex;
  {
    // Room for 2 queued requests against 50 sent in a tight loop, so some have to be refused.
    pc::http::HttpJsonClient client(opts(b.baseUrl(), 5, 2));
    for (int i = 0; i < 50; ++i)
      client.get("/healthz", [&](HttpJsonResponse r) {
        std::lock_guard lock(mutex);
        answers.push_back(std::move(r));
      });
  }
  // Every request was answered exactly once, some refused at once or at stop.
  ASSERT_EQ(answers.size(), 50u);
  int refused = 0;
  // Each comparison adds 0 or 1. Which of the two reasons a request gets depends on timing, so
  // they are counted together.
  for (const auto& a : answers) refused += a.error == "queue full" || a.error == "client stopped";
  EXPECT_GT(refused, 0);
}

TEST(BackendClient, HttpsWithTheServersCertificate) {
  TempDir certs;
  std::string cert = (certs.path / "cert.pem").string(), key = (certs.path / "key.pem").string();
  std::string cmd =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a test certificate";
  TestBackend b([&](Config& c) {
    c.tlsCert = cert;
    c.tlsKey = key;
  });
  ASSERT_GT(b.port, 0);
  auto options = opts("https://127.0.0.1:" + std::to_string(b.port));
  // The certificate is self-signed and therefore serves as its own issuer.
  options.caCertPath = cert;
  pc::http::HttpJsonClient trusted(options);
  auto ok = call([&](auto cb) { trusted.get("/healthz", cb); });
  EXPECT_TRUE(ok.ok()) << ok.error;
  // Without the certificate the client refuses the unknown issuer.
  pc::http::HttpJsonClient strict(opts("https://127.0.0.1:" + std::to_string(b.port)));
  EXPECT_FALSE(call([&](auto cb) { strict.get("/healthz", cb); }).ok());
}

TEST(InstallationSecret, IsLongRandomHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string s = makeInstallationSecret();
    // 32 hex digits hold 16 bytes, that is 128 bits.
    ASSERT_EQ(s.size(), 32u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(s);
  }
  // The set drops duplicates, so a size of 100 means that all the secrets differ.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace backend::test
