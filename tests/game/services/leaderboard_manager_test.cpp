// Platform leaderboards: sign-in, reports, rank lookups, and the boards kept in the profile folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/engine.h"
#include "game/services/leaderboard_manager.h"
#include "game/services/local_platform_leaderboards.h"
#include "game/services/profile_folder.h"

namespace game {
namespace {

class LeaderboardManagerTest : public ::testing::Test {
 protected:
  void start(const std::string& folder = "") {
    e.log().setCapture(true);
    if (!folder.empty()) e.setService(std::make_shared<ProfileFolder>(ProfileFolder{folder}));
    // The cast holds only while platformLeaderboards returns the local implementation.
    board = &static_cast<LocalPlatformLeaderboards&>(platformLeaderboards(e));
    auto* obj = e.createObject("LeaderboardManager");
    mgr = obj->addComponent<LeaderboardManager>();
    // The ids must be in place before the first frames, in which the manager signs in and copies
    // them to its working fields.
    mgr->leaderboardIDAndroid_Endless = "endless";
    mgr->leaderboardIDAndroid_Multiplayer = "multi";
    run(2);
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) e.frame(1 / 60.f);
  }

  pc::Engine e;
  LocalPlatformLeaderboards* board = nullptr;
  LeaderboardManager* mgr = nullptr;
};

TEST_F(LeaderboardManagerTest, StartSignsInAndCopiesTheIds) {
  start();
  EXPECT_TRUE(board->isAuthenticated());
  EXPECT_TRUE(e.log().contains("success"));
  EXPECT_EQ(mgr->leaderboardID_Endless, "endless");
  EXPECT_EQ(mgr->leaderboardID_Multiplayer, "multi");
  EXPECT_EQ(mgr->getLeaderboardID_Endless(), "endless");
}

// A single report has to trigger one sign-in and then go through by itself. Comparing with the
// attempts counted beforehand leaves out the sign-in made by start().
TEST_F(LeaderboardManagerTest, ReportWhileSignedOutSignsInAndReportsOnce) {
  start();
  board->signOut();
  int attempts = board->signInAttempts();
  mgr->ReportScoreToLeaderboard_Endless(321);
  run(3);
  EXPECT_EQ(board->signInAttempts(), attempts + 1);
  EXPECT_EQ(board->reports(), 1);
  EXPECT_EQ(board->bestScore("endless", "local-player"), 321);
  EXPECT_TRUE(e.log().contains("Score Posted!"));
}

TEST_F(LeaderboardManagerTest, RefusedSignInReportsNothing) {
  board = nullptr;
  e.log().setCapture(true);
  auto& b = static_cast<LocalPlatformLeaderboards&>(platformLeaderboards(e));
  // Set before start(), whose frames already contain the first sign-in. Both calls to
  // platformLeaderboards reach the same board for this engine, so the refusal carries over.
  b.refuseSignIns(true);
  start();
  EXPECT_TRUE(e.log().contains("Sign in Failed"));
  mgr->ReportScoreToLeaderboard_Multiplayer(4);
  run(3);
  EXPECT_EQ(b.reports(), 0);
  EXPECT_FALSE(e.log().contains("Games Win Count Posted!"));
}

TEST_F(LeaderboardManagerTest, ARefusedReportIsNeverLoggedAsPosted) {
  start();
  // The platform refuses board ids it cannot keep.
  mgr->leaderboardID_Endless = "bad\tendless";
  mgr->leaderboardID_Multiplayer = "bad\tmulti";
  mgr->ReportScoreToLeaderboard_Endless(30);
  mgr->ReportScoreToLeaderboard_Multiplayer(3);
  run(3);
  EXPECT_EQ(board->reports(), 0);
  for (const char* posted : {"Score Posted!", "Games Win Count Posted!"})
    EXPECT_FALSE(e.log().contains(posted)) << posted;
  for (const char* failed : {"Score not posted", "Games Win Count not posted"})
    EXPECT_TRUE(e.log().contains(failed)) << failed;
}

TEST_F(LeaderboardManagerTest, GetRankAfterTwoSecondsDoesNothingWhenSignedIn) {
  start();
  e.log().clearCaptured();
  // 150 frames at 1/60 s are 2.5 seconds, enough to pass the two-second mark. The log is cleared
  // first so that only lines from this wait count.
  run(150);
  EXPECT_FALSE(e.log().contains("old rank is"));
}

TEST_F(LeaderboardManagerTest, RankLookupFindsTheUserOrDeliversNothing) {
  start();
  mgr->ReportScoreToLeaderboard_Endless(50);
  run(2);
  // -7 is no possible rank, so finding it unchanged later proves that the callback did not run.
  int found = -7;
  mgr->GetUserRank("local-player", [&](int r) { found = r; });
  run(2);
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(e.log().contains("Retrieved 1 scores"));
  found = -7;
  mgr->GetUserRank("someone-else", [&](int r) { found = r; });
  run(2);
  EXPECT_EQ(found, -7);
}

TEST_F(LeaderboardManagerTest, EmptyBoardLogsTheFailure) {
  start();
  mgr->GetUserRank("local-player", [](int) {});
  run(2);
  EXPECT_TRUE(e.log().contains("Failed to retrieved score"));
}

// Each scope has its own engine and board, so the second can know the scores only from the file.
// No frame runs in the first, so saving must not depend on one.
TEST(LocalPlatformLeaderboardsFile, BestScoresSurviveARestart) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("pc_lb_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    pc::Engine e;
    LocalPlatformLeaderboards b(e, dir.string());
    // Empty callbacks are passed here and below, so the board has to cope with having nobody to
    // tell.
    b.authenticate({});
    b.reportScore(90, "endless", {});
    b.reportScore(40, "endless", {});  // not a best: kept at 90
    b.reportScore(3, "multi", {});
  }
  {
    pc::Engine e;
    LocalPlatformLeaderboards b(e, dir.string());
    EXPECT_EQ(b.bestScore("endless", "local-player"), 90);
    EXPECT_EQ(b.bestScore("multi", "local-player"), 3);
  }
  // Append mode keeps the good lines in front of the two bad ones, one without fields and one
  // whose score is no number. The temporary stream closes at the end of the statement, before the
  // next board reads the file.
  std::ofstream(dir / LocalPlatformLeaderboards::kFileName, std::ios::app) << "garbage line\nendless\tx\tnotanumber\n";
  {
    pc::Engine e;
    LocalPlatformLeaderboards b(e, dir.string());
    EXPECT_EQ(b.bestScore("endless", "local-player"), 90);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game
