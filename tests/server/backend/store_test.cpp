// Storage behaviour, run on SQLite and (through with_postgres.sh) on a real PostgreSQL server.

#include "backend/sql_connection.h"
#include "backend/store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace backend::test {
namespace {

// Fixed clock value for the calls that take a time, so results don't depend on when the suite
// runs. Tests that need real time read the system clock themselves.
constexpr std::int64_t kNow = 1'700'000'000;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The URL is chosen once per test, so each later reopen() finds the rows written earlier in
    // the same test.
    url = freshDatabaseUrl(dir);
    reopen(RankSource::Memory);
  }
  // Simulates a server restart on the same database. The old store is closed and destroyed before
  // the new one opens, so everything found afterwards was read back from the database and not from
  // leftover memory.
  void reopen(RankSource source) {
    if (store) store->close();
    store.reset();
    std::string error;
    store = openStore(url, 2, source, error);
    // A failure here during SetUp makes gtest skip the test body, so no test starts on a null
    // store.
    ASSERT_TRUE(store) << error;
  }
  // Two separate outcomes are checked: ok() says the database call worked, and an empty value says
  // the name was already taken. Either one fails the test without stopping it, and the 0 returned
  // then stands for no user.
  std::int64_t addUser(const std::string& name) {
    auto r = store->createUser(name, name, "hash");
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.value.has_value()) << name;
    return r.value.value_or(0);
  }
  std::vector<std::int64_t> ranks(const std::vector<LeaderboardEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& e : entries) out.push_back(e.rank);
    return out;
  }

  // Declared before the store so that it is destroyed after it; the folder holding the SQLite file
  // goes only once the store is gone.
  TempDir dir;
  std::string url;
  std::unique_ptr<Store> store;
};

TEST_F(StoreTest, UserNameRegistersOnceAndNamesAreStoredVerbatim) {
  // A name that would break string-built SQL must come back unchanged.
  const std::string tricky = "x'); DROP TABLE users;-- \"ü\"";
  std::int64_t id = addUser(tricky);
  // A taken name is a normal answer, not an error: the call succeeds with an empty value. The
  // different display name and hash would show up in the lookup below if the second attempt
  // overwrote the first.
  auto again = store->createUser(tricky, "other", "hash2");
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_FALSE(again.value.has_value());
  auto found = store->findUser(tricky);
  ASSERT_TRUE(found.ok() && found.value);
  EXPECT_EQ(found.value->id, id);
  EXPECT_EQ(found.value->displayName, tricky);
  EXPECT_EQ(found.value->passwordHash, "hash");
  EXPECT_FALSE(store->findUser("X'); DROP TABLE users;-- \"ü\"").value.has_value()) << "names are case-sensitive";
}

TEST_F(StoreTest, BestKeepsTheHighestAndLatestKeepsTheLast) {
  std::int64_t id = addUser("ann");
  struct Step {
    ScoreMode mode;
    const char* board;
    std::int64_t offered;
    bool changed;
    std::int64_t kept;
  };
  // The steps build on each other per board, so their order matters. On "B" the kept value goes
  // 10, 10, 10, 12: lower and equal offers report no change. On "L" it goes 10, 5, 5: a lower
  // offer replaces the value, and only the repeated 5 reports no change.
  const Step steps[] = {
      {ScoreMode::Best, "B", 10, true, 10},   {ScoreMode::Best, "B", 5, false, 10},
      {ScoreMode::Best, "B", 10, false, 10},  {ScoreMode::Best, "B", 12, true, 12},
      {ScoreMode::Latest, "L", 10, true, 10}, {ScoreMode::Latest, "L", 5, true, 5},
      {ScoreMode::Latest, "L", 5, false, 5},
  };
  for (const auto& s : steps) {
    // The result's value tells whether the stored score changed, while ok() only tells whether the
    // call succeeded.
    auto r = store->submitScore(s.board, id, "ann", s.offered, s.mode, kNow);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value, s.changed) << s.board << " " << s.offered;
    auto entry = store->playerEntry(s.board, "ann");
    ASSERT_TRUE(entry.ok() && entry.value);
    EXPECT_EQ(entry.value->value, s.kept) << s.board << " " << s.offered;
  }
}

TEST_F(StoreTest, TiesShareARankAndTheNextRankSkips) {
  // A rank is one plus the number of strictly higher scores. The scores 50, 40, 40, 30, 30, 10
  // give 1, 2, 2, 4, 4, 6: dan has three scores above his 30, so he is 4th and rank 3 is never
  // given.
  const std::pair<const char*, std::int64_t> players[] = {{"dan", 30}, {"bea", 40}, {"cid", 40},
                                                          {"amy", 50}, {"eve", 30}, {"fay", 10}};
  for (const auto& [name, value] : players)
    ASSERT_TRUE(store->submitScore("B", addUser(name), name, value, ScoreMode::Best, kNow).ok());
  // Both rank sources must answer alike for the same rows, so every check runs once for each.
  for (RankSource source : {RankSource::Memory, RankSource::Database}) {
    reopen(source);  // the memory index is rebuilt from the database
    // The limit is far above the six rows, so the whole board comes back; the limit of 3 further
    // down tests the cut.
    auto top = store->topEntries("B", 700);
    ASSERT_TRUE(top.ok()) << top.error;
    ASSERT_EQ(top.value.size(), 6u);
    EXPECT_EQ(ranks(top.value), (std::vector<std::int64_t>{1, 2, 2, 4, 4, 6}));
    std::vector<std::string> names;
    for (const auto& e : top.value) names.push_back(e.userName);
    EXPECT_EQ(names, (std::vector<std::string>{"amy", "bea", "cid", "dan", "eve", "fay"}));
    for (const auto& e : top.value) {
      // The single-player lookup must agree with the rank the full list shows, ties included.
      auto one = store->playerEntry("B", e.userName);
      ASSERT_TRUE(one.ok() && one.value) << e.userName;
      EXPECT_EQ(one.value->rank, e.rank) << e.userName;
    }
    EXPECT_EQ(store->topEntries("B", 3).value.size(), 3u);
    // An unknown player and an unknown board both give an empty value.
    EXPECT_FALSE(store->playerEntry("B", "nobody").value.has_value());
    EXPECT_FALSE(store->playerEntry("OTHER", "amy").value.has_value());
    EXPECT_EQ(store->boardSize("B"), 6);
  }
}

TEST_F(StoreTest, RankIndexFollowsImprovementsWithoutRescanning) {
  std::vector<std::int64_t> ids;
  // Player p<i> scores i, so p49 leads and p0 is last, at rank 50.
  for (int i = 0; i < 50; ++i) {
    std::string name = "p" + std::to_string(i);
    ids.push_back(addUser(name));
    ASSERT_TRUE(store->submitScore("B", ids.back(), name, i, ScoreMode::Best, kNow).ok());
  }
  EXPECT_EQ(store->playerEntry("B", "p0").value->rank, 50);
  // Moving p0 from last to first pushes everyone else down by one: p49 from 1 to 2 and p1 from 49
  // to 50. There is no reopen in between, so the running store has to adjust its ranks itself.
  ASSERT_TRUE(store->submitScore("B", ids[0], "p0", 1000, ScoreMode::Best, kNow).ok());
  EXPECT_EQ(store->playerEntry("B", "p0").value->rank, 1);
  EXPECT_EQ(store->playerEntry("B", "p49").value->rank, 2);
  EXPECT_EQ(store->playerEntry("B", "p1").value->rank, 50);
}

TEST_F(StoreTest, SessionsOfPlayersAndDevices) {
  std::int64_t id = addUser("gus");
  // The session key is an opaque string here. A player session carries a user id and no device;
  // the next one has no user id and names a device instead.
  ASSERT_TRUE(store->saveSession("h1", {id, "gus", kNow + 60}, "").ok());
  ASSERT_TRUE(store->saveSession("h2", {std::nullopt, "", kNow + 60}, "device-1").ok());
  auto player = store->findSession("h1");
  ASSERT_TRUE(player.ok() && player.value);
  EXPECT_EQ(player.value->userId, id);
  EXPECT_EQ(player.value->userName, "gus");
  EXPECT_EQ(player.value->expiresAt, kNow + 60);
  auto device = store->findSession("h2");
  ASSERT_TRUE(device.ok() && device.value);
  EXPECT_FALSE(device.value->userId.has_value());
  EXPECT_FALSE(store->findSession("h3").value.has_value());
  // The first touch returns true even though a session was already saved for this device; a second
  // touch five seconds later returns false.
  EXPECT_TRUE(store->touchDevice("device-1", kNow).value);
  EXPECT_FALSE(store->touchDevice("device-1", kNow + 5).value);
}

TEST_F(StoreTest, ExpiredSessionsAreSweptAfterARestart) {
  std::int64_t id = addUser("old");
  // The real clock is needed because createUser, whose write triggers the sweep, is given no time.
  // The margins of 10 seconds back and an hour ahead keep a slow run from changing the outcome.
  std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Saved after addUser, which was already the first write of this run, so the expired row is
  // still there when the store reopens.
  ASSERT_TRUE(store->saveSession("expired", {id, "old", now - 10}, "").ok());
  ASSERT_TRUE(store->saveSession("valid", {id, "old", now + 3600}, "").ok());
  reopen(RankSource::Memory);
  addUser("trigger");  // the first write of a run sweeps
  EXPECT_FALSE(store->findSession("expired").value.has_value());
  EXPECT_TRUE(store->findSession("valid").value.has_value());
}

TEST_F(StoreTest, ConcurrentWritesAreAllCommittedAndSurviveClose) {
  // Each thread raises only its own player's score, from t * 1000 + 1 to t * 1000 + 40. The ranges
  // never overlap, so the final order is known however the 640 writes interleave.
  constexpr int kThreads = 16, kPosts = 40;
  std::vector<std::int64_t> ids;
  for (int t = 0; t < kThreads; ++t) ids.push_back(addUser("t" + std::to_string(t)));
  // Workers only count failures; the assertion runs on the main thread after all of them have
  // joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while earlier threads still run.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 1; i <= kPosts; ++i)
        if (!store
                 ->submitScore("B", ids[static_cast<size_t>(t)], "t" + std::to_string(t), t * 1000 + i, ScoreMode::Best,
                               kNow)
                 .ok())
          ++failures;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  // Reading through a new store shows that the acknowledged writes reached the database before
  // close() finished.
  reopen(RankSource::Memory);
  auto top = store->topEntries("B", 100);
  ASSERT_EQ(top.value.size(), static_cast<size_t>(kThreads));
  // The board runs from highest to lowest, so thread t sits at index 15 - t: thread 15 is at index
  // 0 with 15040, thread 0 at index 15 with 40.
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(top.value[static_cast<size_t>(kThreads - 1 - t)].value, t * 1000 + kPosts);
}

TEST_F(StoreTest, ImportedPlayersRankWithPostedOnes) {
  std::vector<PlayerSeed> seeds;
  // Every seed gets a score on two boards: 0 to 290 in steps of 10 on "B", and 0 to 29 on "M".
  for (int i = 0; i < 30; ++i) seeds.push_back({"seed" + std::to_string(i), "hash", {{"B", i * 10}, {"M", i}}});
  auto imported = store->importPlayers(seeds, kNow);
  ASSERT_TRUE(imported.ok()) << imported.error;
  std::int64_t id = addUser("late");
  ASSERT_TRUE(store->submitScore("B", id, "late", 145, ScoreMode::Best, kNow).ok());
  EXPECT_EQ(store->playerEntry("B", "late").value->rank, 16);  // the 15 values 150 … 290 are above
  // The late player posted to "B" only, so "M" still holds just the imported players.
  EXPECT_EQ(store->boardSize("M"), 30);
  // Imported names are taken, just like registered ones.
  EXPECT_FALSE(store->createUser("seed3", "x", "y").value.has_value());
}

TEST_F(StoreTest, ClosedStoreFailsCleanly) {
  // The object itself stays alive after close(); calls on it must report failure through ok()
  // instead of crashing or hanging.
  store->close();
  EXPECT_FALSE(store->createUser("zed", "zed", "h").ok());
  EXPECT_FALSE(store->findUser("zed").ok());
  EXPECT_FALSE(store->healthy());
}

TEST_F(StoreTest, PostgresConnectionsLostByTheServerAreReopened) {
  if (!usingPostgres()) GTEST_SKIP() << "PostgreSQL only";
  // Written before the connections are cut, so the reader has a known row to look for afterwards.
  addUser("before");
  std::string error;
  auto admin = openPostgres(url, error);
  ASSERT_TRUE(admin) << error;
  std::vector<SqlRow> rows;
  // Ends every other session on this database. The admin connection leaves itself out by its own
  // pid, as it still has to receive the query's result.
  ASSERT_TRUE(
      admin->query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                   "WHERE pid <> pg_backend_pid() AND datname = current_database()",
                   {}, rows, error))
      << error;
  // The writer's batch fails on the dead connection and is redone on a new one.
  auto created = store->createUser("after", "after", "hash");
  EXPECT_TRUE(created.ok() && created.value) << created.error;
  // A reader may fail once on its dead connection; the next call uses a new one.
  bool found = false;
  // Allows up to four lookups and stops at the first that finds the user, so failed reads on dead
  // connections don't fail the test.
  for (int i = 0; i < 4 && !found; ++i) {
    auto user = store->findUser("before");
    found = user.ok() && user.value;
  }
  EXPECT_TRUE(found);
}

TEST_F(StoreTest, TheServerRunsOnThisDatabase) {
  // The fixture's store must let go of the database first, so that the backend alone works on it.
  store->close();
  store.reset();
  TestBackend b([&](Config& c) { c.database = url; });
  ASSERT_GT(b.port, 0);
  // "Yan" and "xia" tie on 9 and share rank 1, which puts "zoe" at 3. In byte order 'Y' (0x59)
  // comes before 'x' (0x78); a case-insensitive order would swap them.
  const std::pair<const char*, const char*> players[] = {{"zoe", "7"}, {"Yan", "9"}, {"xia", "9"}};
  for (const auto& [name, score] : players)
    ASSERT_EQ(b.postScore(b.registerPlayer(name), "LEVEL_PROGRESS_EVENT", "PROGRESS", score), 200);
  EXPECT_EQ(
      b.postJson("/v1/auth/register", {{"displayName", "x"}, {"userName", "zoe"}, {"password", "password1"}}).status,
      409);
  auto entries = b.get("/v1/leaderboards/LEVEL_PROGRESS?entryCount=700").body["entries"];
  ASSERT_EQ(entries.size(), 3u);
  // Byte order among ties on both databases: upper case first.
  EXPECT_EQ(entries[0]["userName"], "Yan");
  EXPECT_EQ(entries[1]["userName"], "xia");
  EXPECT_EQ(entries[1]["rank"], 1);
  EXPECT_EQ(entries[2]["rank"], 3);
  EXPECT_EQ(b.get("/v1/leaderboards/LEVEL_PROGRESS/rank?userName=zoe").body["rank"], 3);
}

// Covers an unknown scheme, a SQLite URL without a path and a path in a missing folder. Each must
// return no store, and the first must also name the reason in the error text.
TEST(StoreUrl, UnknownSchemesAreRefused) {
  std::string error;
  EXPECT_FALSE(openStore("mysql://x", 1, RankSource::Memory, error));
  EXPECT_NE(error.find("unsupported"), std::string::npos);
  EXPECT_FALSE(openStore("sqlite:", 1, RankSource::Memory, error));
  EXPECT_FALSE(openStore("sqlite:/nonexistent-dir/x/y.db", 1, RankSource::Memory, error));
}

}  // namespace
}  // namespace backend::test
