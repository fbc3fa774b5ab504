// The HTTP API against a real backend on an ephemeral 127.0.0.1 port.

#include "backend/store.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace backend::test {
namespace {

using nlohmann::json;

// Drives the HTTP API end to end: tests register players, post events with the tokens they get
// back, then read the leaderboards and compare whole answers. Refusals go through expectError, so
// they are held to the same JSON error shape. Each test constructs its own TestBackend, so players
// and scores do not carry over; where state must persist, the test names the database itself.
// Settings are changed in a callback passed to the constructor, which runs before the server
// starts. The last tests look at the server object itself: a busy port, a restart and the
// cross-origin headers.
const char* kSingle = "LEVEL_PROGRESS_EVENT";
const char* kMulti = "LEVEL_PROGRESS_MULTIPLAYER_EVENT";

// Checks the status, then that the body has the form {"error": {"code": ..., "message": ...}}. The
// ASSERT guards the lookups after it, which need "error" to be an object. It leaves this helper
// only, so the calling test carries on after a failure.
void expectError(const Answer& a, int status, const std::string& code) {
  EXPECT_EQ(a.status, status) << a.body.dump();
  ASSERT_TRUE(a.body.is_object() && a.body.contains("error") && a.body["error"].is_object()) << a.body.dump();
  EXPECT_EQ(a.body["error"].value("code", ""), code) << a.body.dump();
  // A missing message falls back to "" and so fails just like an empty one.
  EXPECT_FALSE(a.body["error"].value("message", "").empty());
}

TEST(BackendApi, NewNameFailsSignInThenRegistersAndPostsWinsOnce) {
  TestBackend b;
  // An unknown name gets the same 401 and code as a wrong password does in the next test, so a
  // client cannot tell the two apart and has to try registering.
  expectError(b.postJson("/v1/auth/login", loginBody("Newbie", "secret-123")), 401, "UNRECOGNISED");
  Answer reg = b.postJson("/v1/auth/register", registerBody("Newbie", "secret-123"));
  ASSERT_EQ(reg.status, 200) << reg.body.dump();
  EXPECT_EQ(reg.body["displayName"], "Newbie");
  std::string token = reg.body["authToken"];
  EXPECT_GE(token.size(), 40u);
  // The score travels as the text "3" but must come back from the board as the number 3.
  EXPECT_EQ(b.postScore(token, kMulti, "PROGRESS_MULTIPLAYER", "3"), 200);
  Answer board = b.get("/v1/leaderboards/LEVEL_PROGRESS_MULTIPLAYER?entryCount=700");
  ASSERT_EQ(board.status, 200);
  ASSERT_EQ(board.body["entries"].size(), 1u);
  // The whole object is compared, so an extra or missing field fails as well; the order of the
  // keys does not matter. The parentheses keep the commas inside the braces from splitting the
  // macro's arguments.
  EXPECT_EQ(board.body["entries"][0], (json{{"userName", "Newbie"}, {"rank", 1}, {"PROGRESS_MULTIPLAYER", 3}}));
  // Nothing reached the single-player board.
  EXPECT_TRUE(b.get("/v1/leaderboards/LEVEL_PROGRESS?entryCount=700").body["entries"].empty());
}

TEST(BackendApi, KnownNameSignsInAndItsTokenPosts) {
  TestBackend b;
  b.registerPlayer("Known", "secret-123");
  Answer login = b.postJson("/v1/auth/login", loginBody("Known", "secret-123"));
  ASSERT_EQ(login.status, 200) << login.body.dump();
  EXPECT_EQ(login.body["displayName"], "Known");
  // Posts with the token from the login, not the one from registration, to show that signing in
  // yields a working token of its own.
  EXPECT_EQ(b.postScore(login.body["authToken"], kSingle, "PROGRESS", "77"), 200);
  // The password differs in its last character alone.
  expectError(b.postJson("/v1/auth/login", loginBody("Known", "secret-124")), 401, "UNRECOGNISED");
  expectError(b.postJson("/v1/auth/register", registerBody("Known", "another-pass")), 409, "USERNAME_TAKEN");
  // The taken name keeps its first password.
  EXPECT_EQ(b.postJson("/v1/auth/login", loginBody("Known", "secret-123")).status, 200);
}

TEST(BackendApi, PlayerAtPositionThreeIsRankThreeAfterTwoOthers) {
  TestBackend b;
  // Posted out of order on purpose: sorted by score they are 300, 200, 100, 50, so "me" is third
  // although it was the second to post.
  const std::pair<const char*, const char*> players[] = {
      {"first", "300"}, {"me", "100"}, {"second", "200"}, {"fourth", "50"}};
  for (const auto& [name, score] : players)
    ASSERT_EQ(b.postScore(b.registerPlayer(name), kSingle, "PROGRESS", score), 200);
  Answer board = b.get("/v1/leaderboards/LEVEL_PROGRESS?entryCount=700");
  ASSERT_EQ(board.status, 200);
  const json& entries = board.body["entries"];
  ASSERT_EQ(entries.size(), 4u);
  // The game walks the entries: the two before its own name are others, its own has rank 3.
  EXPECT_EQ(entries[0]["userName"], "first");
  EXPECT_EQ(entries[1]["userName"], "second");
  EXPECT_EQ(entries[2], (json{{"userName", "me"}, {"rank", 3}, {"PROGRESS", 100}}));
  // The rank lookup is a separate route and must agree with the position in the list.
  Answer rank = b.get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=me");
  ASSERT_EQ(rank.status, 200);
  EXPECT_EQ(rank.body["rank"], 3);
  expectError(b.get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=nobody"), 404, "NO_ENTRY");
}

TEST(BackendApi, AtMostTheRequestedEntriesAndRanksRunOn) {
  TempDir seedDir;
  // The ASSERTs inside this lambda return from the lambda and not from the test, which is also why
  // it has to return void.
  TestBackend b([&](Config& c) {
    // Seed 750 players into the file before the server opens it.
    std::string error;
    auto store = openStore(c.database, 1, RankSource::Memory, error);
    ASSERT_TRUE(store) << error;
    std::vector<PlayerSeed> seeds;
    // Scores fall by one per player, from 10000 for p0 to 9251 for p749. There are no ties, so
    // p<i> has rank i + 1.
    for (int i = 0; i < 750; ++i) seeds.push_back({"p" + std::to_string(i), "x", {{"LEVEL_PROGRESS", 10000 - i}}});
    ASSERT_TRUE(store->importPlayers(seeds, 1).ok());
    store->close();
    // Below the 750 seeded players, so that the cap shows in the number of entries returned.
    c.maxEntryCount = 720;
  });
  struct Case {
    const char* query;
    size_t expected;
  };
  // 700 and 1 are under the cap and are met exactly, 5000 is cut to 720 without an error, and a
  // query with no entryCount gets 100.
  for (const Case& c :
       {Case{"?entryCount=700", 700}, Case{"?entryCount=1", 1}, Case{"?entryCount=5000", 720}, Case{"", 100}}) {
    Answer a = b.get(std::string("/v1/leaderboards/LEVEL_PROGRESS") + c.query);
    ASSERT_EQ(a.status, 200) << c.query;
    const json& entries = a.body["entries"];
    ASSERT_EQ(entries.size(), c.expected) << c.query;
    // ASSERT stops at the first wrong rank instead of reporting hundreds of them.
    for (size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entries[i]["rank"], i + 1) << c.query;
  }
  // Index 699 is the 700th entry, which is p699 because numbering starts at p0.
  EXPECT_EQ(b.get("/v1/leaderboards/LEVEL_PROGRESS?entryCount=700").body["entries"][699]["userName"], "p699");
  // Rank 750 lies beyond the cap of 720: the cap shortens lists but does not limit rank lookups.
  EXPECT_EQ(b.get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=p749").body["rank"], 750);
  // A HEAD states the length of the (cached) list and sends none of it: the GET behind it on
  // the same connection starts right after the head.
  RawConnection conn(b.port);
  const std::string list = "/v1/leaderboards/LEVEL_PROGRESS?entryCount=700";
  // Both requests go out in one send, so any body bytes after the HEAD answer would land in front
  // of the GET's status line.
  conn.send("HEAD " + list + " HTTP/1.1\r\nHost: x\r\n\r\nGET " + list + " HTTP/1.1\r\nHost: x\r\n\r\n");
  // "]}" closes the entries array and the object around it, so it marks the end of the GET's list;
  // the HEAD answer should contain none.
  std::string answers = conn.receive(5, "]}");
  // Searching from position 1 skips the status line at position 0 and finds where the second
  // answer begins.
  size_t second = answers.find("HTTP/1.1 200", 1);
  ASSERT_EQ(answers.rfind("HTTP/1.1 200", 0), 0u) << answers.substr(0, 300);
  ASSERT_NE(second, std::string::npos) << answers.substr(0, 300);
  std::string headAnswer = answers.substr(0, second), getAnswer = answers.substr(second);
  // The blank line must be the last thing in the HEAD answer. If it were missing, npos + 4 would
  // wrap round to 3 and the comparison would still fail.
  EXPECT_EQ(headAnswer.find("\r\n\r\n") + 4, headAnswer.size()) << "the HEAD answer carries no body";
  size_t at = headAnswer.find("Content-Length: ");
  ASSERT_NE(at, std::string::npos);
  size_t bodyStart = getAnswer.find("\r\n\r\n") + 4;
  // "Content-Length: " is 16 characters long, and stoul stops at the carriage return after the
  // digits. The length that HEAD states must equal the number of body bytes GET sent.
  EXPECT_EQ(std::stoul(headAnswer.substr(at + 16)), getAnswer.size() - bodyStart);
  EXPECT_EQ(json::parse(getAnswer.substr(bodyStart))["entries"].size(), 700u);
  // The last case is entryCount present with an empty value. That is refused, whereas leaving the
  // parameter out gives the default of 100.
  for (const char* bad : {"0", "-3", "abc", "7x", "1e3", ""})
    expectError(b.get(std::string("/v1/leaderboards/LEVEL_PROGRESS?entryCount=") + bad), 400, "INVALID_FIELD");
  expectError(b.get("/v1/leaderboards/NO_SUCH_BOARD?entryCount=10"), 404, "UNKNOWN_LEADERBOARD");
}

TEST(BackendApi, TiesShareRanksOverHttpAndBestValueIsKept) {
  TestBackend b;
  const std::pair<const char*, const char*> players[] = {{"a", "10"}, {"b", "20"}, {"c", "20"}, {"d", "5"}};
  // The tokens are kept because b posts a second time further down.
  std::map<std::string, std::string> tokens;
  for (const auto& [name, score] : players) {
    tokens[name] = b.registerPlayer(name);
    ASSERT_EQ(b.postScore(tokens[name], kSingle, "PROGRESS", score), 200);
  }
  // A lower value later does not replace the best one.
  ASSERT_EQ(b.postScore(tokens["b"], kSingle, "PROGRESS", "1"), 200);
  // Copied, not bound by reference: the Answer is a temporary, and a reference into its body would
  // dangle after this statement.
  const json entries = b.get("/v1/leaderboards/LEVEL_PROGRESS?entryCount=700").body["entries"];
  ASSERT_EQ(entries.size(), 4u);
  std::vector<std::pair<std::string, int>> got;
  for (const auto& e : entries) got.emplace_back(e["userName"], e["rank"]);
  // Scores 20, 20, 10, 5 give ranks 1, 1, 3, 4: the tie uses up rank 2. Had b's later 1 replaced
  // its 20, b would be last. The order inside the tie, b before c, is checked too.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"b", 1}, {"c", 1}, {"a", 3}, {"d", 4}}));
}

TEST(BackendApi, EveryAcknowledgedPostShowsInTheNextFetch) {
  TestBackend b;
  std::string t = b.registerPlayer("climber");
  std::string other = b.registerPlayer("steady");
  ASSERT_EQ(b.postScore(other, kSingle, "PROGRESS", "50"), 200);
  // The board is fetched after every post, so a list left over from the round before would fail:
  // in the third round it would still show 60 instead of 70.
  for (int score : {10, 60, 70}) {
    ASSERT_EQ(b.postScore(t, kSingle, "PROGRESS", std::to_string(score)), 200);
    const json entries = b.get("/v1/leaderboards/LEVEL_PROGRESS?entryCount=700").body["entries"];
    ASSERT_EQ(entries.size(), 2u);
    // With 10 the climber stands second behind steady's 50, and from 60 on it stands first, so its
    // row has to be looked up each time.
    const json& mine = entries[0]["userName"] == "climber" ? entries[0] : entries[1];
    EXPECT_EQ(mine["PROGRESS"], score);
    EXPECT_EQ(mine["rank"], score > 50 ? 1 : 2);
  }
}

TEST(BackendApi, LatestModeBoardKeepsTheLastValue) {
  // Index 1 is the multiplayer board in the default configuration; this test depends on that
  // order.
  TestBackend b([](Config& c) { c.boards[1].mode = ScoreMode::Latest; });
  std::string t = b.registerPlayer("wins");
  ASSERT_EQ(b.postScore(t, kMulti, "PROGRESS_MULTIPLAYER", "9"), 200);
  ASSERT_EQ(b.postScore(t, kMulti, "PROGRESS_MULTIPLAYER", "4"), 200);
  // A board that keeps the best value would still show 9 here.
  EXPECT_EQ(b.get("/v1/leaderboards/LEVEL_PROGRESS_MULTIPLAYER/rank?userName=wins").body["PROGRESS_MULTIPLAYER"], 4);
}

TEST(BackendApi, EventsNeedAPlayerToken) {
  TestBackend b;
  // The event itself is well formed, so the credentials alone decide the three answers below.
  json event = {{"eventKey", kSingle}, {"attributes", {{"PROGRESS", "5"}}}};
  expectError(b.postJson("/v1/events", event), 401, "NOT_AUTHENTICATED");
  expectError(b.postJson("/v1/events", event, "not-a-real-token"), 401, "NOT_AUTHENTICATED");
  Answer device = b.postJson("/v1/auth/device", {{"deviceId", "phone-1"}});
  ASSERT_EQ(device.status, 200) << device.body.dump();
  EXPECT_TRUE(device.body["newPlayer"]);
  // A device token is recognised but has no player behind it, hence 403, where a missing or
  // unknown token gets 401.
  expectError(b.postJson("/v1/events", event, device.body["authToken"]), 403, "NOT_A_PLAYER");
  EXPECT_TRUE(b.get("/v1/leaderboards/LEVEL_PROGRESS").body["entries"].empty());
}

TEST(BackendApi, TokensSurviveARestartOnTheSameDatabase) {
  // Declared before both backends, so the directory is removed after they are gone.
  TempDir keep;
  std::string url = "sqlite:" + (keep.path / "kept.db").string();
  std::string token;
  {
    // The inner scope ends this backend before the second one opens the same file.
    TestBackend b([&](Config& c) { c.database = url; });
    token = b.registerPlayer("stays");
  }
  TestBackend b([&](Config& c) { c.database = url; });
  // The token was issued by the first backend, so the session must have been read back from the
  // database and not from memory.
  EXPECT_EQ(b.postScore(token, kSingle, "PROGRESS", "8"), 200);
  EXPECT_EQ(b.postJson("/v1/auth/login", loginBody("stays", "password1")).status, 200);
}

TEST(BackendApi, MalformedBodiesGetClearJsonErrors) {
  TestBackend b;
  std::string token = b.registerPlayer("valid");
  // An empty `field` means the field name is not checked. `withToken` is set for the event cases,
  // because without a token they would end in 401 before the body mattered.
  struct Case {
    const char* path;
    std::string body;
    bool withToken;
    const char* code;
    const char* field;
  };
  const std::string longName(65, 'n');
  // Each case has one defect, so the reported field is unambiguous. In the raw strings \t stays a
  // JSON escape, which puts a tab into the name only once the JSON is decoded. The 20-digit number
  // does not fit in 64 bits.
  const Case cases[] = {
      {"/v1/auth/login", "{not json", false, "MALFORMED_JSON", ""},
      {"/v1/auth/login", "[1,2]", false, "MALFORMED_JSON", ""},
      {"/v1/auth/login", "", false, "MALFORMED_JSON", ""},
      {"/v1/auth/login", R"({"password":"password1"})", false, "INVALID_FIELD", "userName"},
      {"/v1/auth/login", R"({"userName":42,"password":"password1"})", false, "INVALID_FIELD", "userName"},
      {"/v1/auth/login", R"({"userName":"valid"})", false, "INVALID_FIELD", "password"},
      {"/v1/auth/register", R"({"displayName":"x","userName":")" + longName + R"(","password":"password1"})", false,
       "INVALID_FIELD", "userName"},
      {"/v1/auth/register", R"({"displayName":"x","userName":"tab\there","password":"password1"})", false,
       "INVALID_FIELD", "userName"},
      {"/v1/auth/register", R"({"displayName":"x","userName":"short","password":"123"})", false, "INVALID_FIELD",
       "password"},
      {"/v1/auth/register", R"({"userName":"nodisplay","password":"password1"})", false, "INVALID_FIELD",
       "displayName"},
      {"/v1/auth/device", R"({"deviceId":""})", false, "INVALID_FIELD", "deviceId"},
      {"/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT"})", true, "INVALID_FIELD", "attributes"},
      {"/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":[]})", true, "INVALID_FIELD", "attributes"},
      {"/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{}})", true, "INVALID_FIELD", "attributes"},
      {"/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":"12a"}})", true, "INVALID_FIELD",
       "attributes.PROGRESS"},
      {"/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":1.5}})", true, "INVALID_FIELD",
       "attributes.PROGRESS"},
      {"/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":"99999999999999999999"}})", true,
       "INVALID_FIELD", "attributes.PROGRESS"},
      {"/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":"5","EXTRA":"1"}})", true,
       "INVALID_FIELD", "attributes"},
      {"/v1/events", R"({"eventKey":"NO_SUCH_EVENT","attributes":{"PROGRESS":"5"}})", true, "UNRECOGNISED_EVENT",
       "eventKey"},
  };
  for (const Case& c : cases) {
    // Sends the raw text, since some of these bodies are not JSON at all.
    Answer a = b.post(c.path, c.body, c.withToken ? token : "");
    SCOPED_TRACE(std::string(c.path) + " " + c.body);
    expectError(a, 400, c.code);
    if (*c.field) { EXPECT_EQ(a.body["error"].value("field", ""), c.field); }
  }
  // The good forms of the same event: decimal text and a JSON integer.
  EXPECT_EQ(b.post("/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":"-4"}})", token).status,
            200);
  EXPECT_EQ(b.post("/v1/events", R"({"eventKey":"LEVEL_PROGRESS_EVENT","attributes":{"PROGRESS":12}})", token).status,
            200);
  // 12 beats the -4 posted before it. Both forms end up on the board as a number.
  EXPECT_EQ(b.get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=valid").body["PROGRESS"], 12);
}

TEST(BackendApi, OversizedBodiesAndUnknownRoutesAnswerJson) {
  TestBackend b([](Config& c) { c.maxBodyBytes = 1024; });
  // Valid JSON of about 4000 bytes against a limit of 1024, so size is the reason for the refusal.
  std::string big = R"({"userName":")" + std::string(4000, 'a') + R"(","password":"x"})";
  expectError(b.post("/v1/auth/login", big), 413, "BODY_TOO_LARGE");
  expectError(b.get("/v1/nothing-here"), 404, "NOT_FOUND");
  // The server still answers after refusing.
  EXPECT_EQ(b.get("/healthz").status, 200);
}

TEST(BackendApi, RateLimitRefusesABurstPerClient) {
  TestBackend b([](Config& c) {
    // At 0.001 per second a new attempt takes 1000 seconds to accrue. The burst of 3 is therefore
    // all this test gets, however slowly it runs.
    c.authPerSecond = 0.001;
    c.authBurst = 3;
  });
  // Failed sign-ins count against the limit too: these three get 401, the fourth 429.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.postJson("/v1/auth/login", loginBody("x", "y")).status, 401);
  Answer refused = b.postJson("/v1/auth/login", loginBody("x", "y"));
  expectError(refused, 429, "RATE_LIMITED");
  // Reads have their own bucket and health checks are never limited.
  EXPECT_EQ(b.get("/v1/leaderboards/LEVEL_PROGRESS").status, 200);
  EXPECT_EQ(b.get("/healthz").status, 200);
  // Checks only that the request is not limited; metrics have a port of their own, so the status
  // here may be something other than 200.
  EXPECT_NE(b.get("/metrics").status, 429);
}

TEST(BackendApi, PasswordsAreStoredOnlyAsArgon2idHashes) {
  TestBackend b;
  b.registerPlayer("hashed", "plain-secret-value");
  std::string error;
  // The server is stopped before the test opens the same database file itself.
  b.server.stop();
  auto store = openStore(b.config.database, 1, RankSource::Memory, error);
  ASSERT_TRUE(store) << error;
  auto user = store->findUser("hashed");
  // The lookup may find nothing, so this has to hold before the value is dereferenced below.
  ASSERT_TRUE(user.value);
  // A prefix test: the stored text has to begin with the Argon2id marker of the encoded hash
  // format.
  EXPECT_EQ(user.value->passwordHash.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(user.value->passwordHash.find("plain-secret-value"), std::string::npos);
}

TEST(BackendApi, HealthMetricsAndThePage) {
  TestBackend b;
  b.registerPlayer("m");
  EXPECT_EQ(b.get("/healthz").body["status"], "ok");
  httplib::Client metricsClient("127.0.0.1", b.metricsPort);
  auto metrics = metricsClient.Get("/metrics");
  ASSERT_TRUE(metrics);
  // The single registration above is what makes this counter exactly 1.
  EXPECT_NE(metrics->body.find("plumecross_backend_requests_total{route=\"register\",status=\"200\"} 1"),
            std::string::npos)
      << metrics->body;
  // The +Inf bucket counts every observation, so it is 1 however long the request took.
  EXPECT_NE(metrics->body.find("plumecross_backend_request_seconds_bucket{route=\"register\",le=\"+Inf\"} 1"),
            std::string::npos);
  auto page = b.client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("LEVEL_PROGRESS_MULTIPLAYER"), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
  auto script = b.client->Get("/app.js");
  ASSERT_TRUE(script);
  // Only the start is compared, which leaves room for a charset after the type.
  EXPECT_EQ(script->get_header_value("Content-Type").rfind("text/javascript", 0), 0u);
}

}  // namespace
}  // namespace backend::test

namespace backend::test {
namespace {

TEST(BackendServer, StartReportsABusyPortAndCanRestart) {
  TestBackend b;
  Server second;
  Config c = b.config;
  c.port = b.port;
  // With a database of its own, the second server can clash with the first over the port alone.
  c.database = "sqlite:" + (b.dir.path / "second.db").string();
  auto busy = second.start(c);
  // A failed start reports port 0 together with an error text.
  EXPECT_EQ(busy.port, 0);
  EXPECT_NE(busy.error.find("cannot listen"), std::string::npos) << busy.error;
  EXPECT_NE(b.server.start(b.config).error, "") << "a running server refuses a second start";
  // Stopped, the same object starts again on the same database and still has its players.
  b.registerPlayer("kept");
  b.server.stop();
  auto again = b.server.start(b.config);
  ASSERT_TRUE(again.error.empty()) << again.error;
  // Connects to the port this start returned, as it need not be the one used before the stop.
  httplib::Client client("127.0.0.1", again.port);
  auto r = client.Post("/v1/auth/login", R"({"userName":"kept","password":"password1"})", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

}  // namespace
}  // namespace backend::test

namespace backend::test {
namespace {

TEST(BackendServer, BrowsersFromAllowedOriginsMayCallTheApi) {
  TestBackend b([](Config& c) { c.corsOrigins = {"https://play.example"}; });
  httplib::Headers allowed{{"Origin", "https://play.example"}, {"Access-Control-Request-Method", "POST"}};
  // The question a browser asks before a cross-origin POST that carries a token. Authorization has
  // to be among the allowed headers, or the browser would not send the real request.
  auto preflight = b.client->Options("/v1/events", allowed);
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
  // The real answer needs the header as well, because the browser checks it again before handing
  // the body to the page.
  auto get = b.client->Get("/v1/leaderboards/LEVEL_PROGRESS", allowed);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
  // Another origin still gets an answer, just without the header, which makes the browser withhold
  // it from the page.
  auto other = b.client->Get("/v1/leaderboards/LEVEL_PROGRESS", {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
}

}  // namespace
}  // namespace backend::test
