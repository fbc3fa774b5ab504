// The game's backend calls over HTTP against a real backend on an ephemeral 127.0.0.1 port:
// sign-in registers a new name, scores post, and the list fills on the main thread.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/http_backend.h"
#include "backend/server.h"
#include "engine/ui.h"
#include "game/scenes/shell_objects.h"
#include "game/services/leader_board.h"
#include "game/shell/game_manager.h"

namespace {

namespace fs = std::filesystem;

// Runs a real backend server and an engine in one process, joined by an HttpBackend registered as
// the BackendService, so LeaderBoard's calls travel over HTTP. SetUp starts the server first
// because its port goes into the client's URL, then registers the row template and the scene
// before loading it. The tests press LeaderBoard's buttons and follow progress through captured
// log lines.
struct HttpBackendTest : ::testing::Test {
  fs::path dir;
  backend::Server server;
  int port = 0;
  pc::Engine e;
  game::LeaderBoard* lb = nullptr;
  pc::Transform* list = nullptr;

  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array. Each test
    // gets its own directory and database.
    char tmpl[] = "/tmp/pc_app_XXXXXX";
    dir = mkdtemp(tmpl);
    backend::Config cfg;
    cfg.bind = "127.0.0.1";
    // Port 0 lets the system pick a free port; started.port reports which one.
    cfg.port = 0;
    cfg.database = "sqlite:" + (dir / "backend.sqlite").string();
    cfg.metricsPort = -1;  // no scrape listener: these tests run side by side
    cfg.argon2.iterations = 1;
    cfg.argon2.memoryKiB = 64;  // fast hashing: the test is about the calls, not the cost
    auto started = server.start(cfg);
    ASSERT_EQ(started.error, "");
    port = started.port;
    e.log().setCapture(true);
    e.setService<game::BackendService>(
        std::make_shared<app::HttpBackend>(e, "http://127.0.0.1:" + std::to_string(port), "device-1"));
    // Child order matters: the list test reads number, name and score as children 0, 1 and 2, with
    // crowns and part4 after them.
    e.registerTemplate("Row", [](pc::Engine& en) {
      auto* row = en.createObject("Row");
      for (const char* n : {"number", "name", "score"})
        en.createObject(n, &row->transform())->addComponent<pc::Label>();
      auto* crowns = en.createObject("crowns", &row->transform());
      for (int i = 0; i < 7; ++i) en.createObject("c", &crowns->transform());
      en.createObject("part4", &row->transform());
      return row;
    });
    // The builder fills list and lb, which stay null until the scene is loaded below.
    e.registerScene(0, "menu", [this](pc::Engine& en) {
      game::buildGameWideObjects(en);
      list = &en.createObject("list")->transform();
      lb = en.createObject("LeaderBoard")->addComponent<game::LeaderBoard>();
      lb->playerNameObject = pc::Prefab{"Row"};
      lb->playerScoreParentTransform = list;
    });
    e.loadSceneNow(0);
    // Set before any sign-in, as this is the name the tests expect to see registered.
    game::GameManager::instance->playerName = "Hen";
  }
  void TearDown() override {
    // The engine lets go of the client before the server stops, and the directory goes last
    // because the server's database lies in it.
    e.setService<game::BackendService>(nullptr);
    server.stop();
    fs::remove_all(dir);
  }
  // Runs frames until `line` is logged (answers arrive on the HTTP worker, then the main thread).
  bool waitFor(const std::string& line) {
    // The log is checked before the first frame, so a line captured earlier succeeds at once;
    // clear the capture when only a new one should count. The sleeps alone allow about 2.5 s
    // before giving up.
    for (int i = 0; i < 500; ++i) {
      if (e.log().contains(line)) return true;
      e.frame(1 / 60.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(HttpBackendTest, NewPlayerRegistersPostsAndAppearsOnTheList) {
  lb->AuthorizePlayerBttn();
  ASSERT_TRUE(waitFor("Player Registered \n User Name: Hen"));
  // Signing in also posts a score without being asked. Waiting for that here keeps it apart from
  // the post of 42 below.
  ASSERT_TRUE(waitFor("Score Posted Sucessfully Multiplayer..."));
  game::GameManager::instance->playerScore = 42;
  lb->PostScoreBttn();
  // The sign-in's line has "Multiplayer" before the dots, so it cannot satisfy this wait.
  ASSERT_TRUE(waitFor("Score Posted Sucessfully..."));
  e.log().clearCaptured();  // the sign-in's rank fetch logged the same line
  lb->GetLeaderboard();
  ASSERT_TRUE(waitFor("Found Leaderboard Data..."));
  ASSERT_EQ(list->childCount(), 1);
  auto text = [&](int child) {
    return list->getChild(0)->getChild(child)->gameObject()->getComponent<pc::Label>()->text;
  };
  EXPECT_EQ(text(0), "1");
  EXPECT_EQ(text(1), "Hen");
  EXPECT_EQ(text(2), "42");
  lb->getRank();
  ASSERT_TRUE(waitFor("Fetching Rank..."));
  // The log line does not prove that the rank has arrived, so poll the value itself for up to 200
  // frames.
  for (int i = 0; i < 200 && game::GameManager::instance->playerRank != 1; ++i) {
    e.frame(1 / 60.f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(game::GameManager::instance->playerRank, 1);
}

TEST_F(HttpBackendTest, KnownNameSignsInAgainWithTheSamePassword) {
  lb->AuthorizePlayerBttn();
  ASSERT_TRUE(waitFor("Player Registered"));
  // Without this, lines from the first sign-in would still count in the final check.
  e.log().clearCaptured();
  lb->AuthorizePlayerBttn();
  ASSERT_TRUE(waitFor("Player Authenticated... \n User Name: Hen"));
  EXPECT_FALSE(e.log().contains("Registering Player..."));
}

// Needs no server: hand-built responses go straight into the functions that turn them into game
// answers.
TEST(HttpAnswerTest, ErrorsAndEntriesAreReadAsTheGameExpects) {
  pc::http::HttpJsonResponse down;
  down.error = "connection refused";
  auto a = app::authAnswerFrom(down);
  EXPECT_TRUE(a.hasErrors);
  EXPECT_NE(a.errorsJson.find("connection refused"), std::string::npos);

  pc::http::HttpJsonResponse refused;
  refused.status = 401;
  refused.body = nlohmann::json::parse(R"({"error":{"code":"UNRECOGNISED"}})");
  // A refused answer passes its JSON body through as text, so the game can read the error code.
  EXPECT_EQ(app::authAnswerFrom(refused).errorsJson, R"({"error":{"code":"UNRECOGNISED"}})");

  pc::http::HttpJsonResponse board;
  board.status = 200;
  board.body =
      nlohmann::json::parse(R"({"entries":[{"userName":"a","rank":1,"PROGRESS":"90"},{"userName":"b","PROGRESS":7}]})");
  auto l = app::leaderboardAnswerFrom(board);
  ASSERT_FALSE(l.hasErrors);
  ASSERT_EQ(l.entries.size(), 2u);
  // A rank that is absent stays an empty optional instead of becoming 0, and PROGRESS becomes text
  // whether it was sent as "90" or as 7.
  EXPECT_EQ(l.entries[0].rank, 1);
  EXPECT_EQ(l.entries[0].attributes.at("PROGRESS"), "90");
  EXPECT_FALSE(l.entries[1].rank.has_value());
  EXPECT_EQ(l.entries[1].attributes.at("PROGRESS"), "7");

  pc::http::HttpJsonResponse odd;
  odd.status = 200;
  odd.body = nlohmann::json::parse(R"({"rows":[]})");
  EXPECT_TRUE(app::leaderboardAnswerFrom(odd).hasErrors) << "an answer without entries is an error, not an empty list";
}

}  // namespace
