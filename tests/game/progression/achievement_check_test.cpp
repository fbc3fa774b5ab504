// The unlock checks of every banded family, at and around each band's edges.
#include <gtest/gtest.h>

#include <set>

#include "engine/profile_store.h"
#include "game/progression/achievement_check.h"

namespace game {
namespace {

// Tries each flag number from 0 up to kAchievementFlagCount and returns those that are set.
// Comparing the whole set makes a test fail on a flag that should have stayed locked as well as on
// a missing one.
std::set<int> unlocked(const pc::ProfileStore& p) {
  std::set<int> out;
  for (int n = 0; n < kAchievementFlagCount; ++n)
    if (isAchievementUnlocked(p, n)) out.insert(n);
  return out;
}

// The cases below fill this by position, so the field order matters. roadCrossed and
// playerDistance reach the check as arguments; the other three numbers are read from the profile.
// expected is the complete set of unlocked flags.
struct RaceCase {
  const char* what;
  int roadCrossed;
  int totalRoads;
  int powerupsUsed;
  float playerDistance;
  float distanceTravelled;
  std::set<int> expected;
};

class RaceEndCheck : public ::testing::TestWithParam<RaceCase> {};

TEST_P(RaceEndCheck, UnlocksOnlyTheBandHoldingEachValue) {
  const RaceCase& c = GetParam();
  // A new store for each case means the flags come from a single check. That is why a total of 260
  // gives only 5: no earlier check saw a total between 100 and 249.
  pc::MemoryProfileStore p;
  p.setInt("totalRoadsCount", c.totalRoads);
  p.setInt("powerupsUsedCount", c.powerupsUsed);
  p.setFloat("distanceTravelled", c.distanceTravelled);
  checkRaceEndAchievements(p, c.roadCrossed, c.playerDistance);
  EXPECT_EQ(unlocked(p), c.expected) << c.what;
}

// Bands of the three counts and of distanceTravelled include their lower edge: 24 roads give flag
// 0, 25 give flag 1 and not both. playerDistance bands leave out both edges, so 1000 and 10000
// unlock nothing while 1000.5 gives 18 and 10001 gives 19.
INSTANTIATE_TEST_SUITE_P(
    Bands, RaceEndCheck,
    ::testing::Values(
        RaceCase{"roads 9", 9, 0, 0, 0, 0, {}}, RaceCase{"roads 10", 10, 0, 0, 0, 0, {0}},
        RaceCase{"roads 24", 24, 0, 0, 0, 0, {0}}, RaceCase{"roads 25", 25, 0, 0, 0, 0, {1}},
        RaceCase{"roads 49", 49, 0, 0, 0, 0, {1}}, RaceCase{"roads 50", 50, 0, 0, 0, 0, {2}},
        RaceCase{"roads 99", 99, 0, 0, 0, 0, {2}}, RaceCase{"roads 100", 100, 0, 0, 0, 0, {3}},
        RaceCase{"total 99", 0, 99, 0, 0, 0, {}}, RaceCase{"total 100", 0, 100, 0, 0, 0, {4}},
        RaceCase{"total 249", 0, 249, 0, 0, 0, {4}}, RaceCase{"total 250", 0, 250, 0, 0, 0, {5}},
        RaceCase{"total 260 skips 4", 0, 260, 0, 0, 0, {5}}, RaceCase{"total 499", 0, 499, 0, 0, 0, {5}},
        RaceCase{"total 500", 0, 500, 0, 0, 0, {6}}, RaceCase{"total 999", 0, 999, 0, 0, 0, {6}},
        RaceCase{"total 1000", 0, 1000, 0, 0, 0, {7}}, RaceCase{"powerups 24", 0, 0, 24, 0, 0, {}},
        RaceCase{"powerups 25", 0, 0, 25, 0, 0, {11}}, RaceCase{"powerups 99", 0, 0, 99, 0, 0, {11}},
        RaceCase{"powerups 100", 0, 0, 100, 0, 0, {12}}, RaceCase{"powerups 249", 0, 0, 249, 0, 0, {12}},
        RaceCase{"powerups 250", 0, 0, 250, 0, 0, {13}}, RaceCase{"distance 1000", 0, 0, 0, 1000, 0, {}},
        RaceCase{"distance 1000.5", 0, 0, 0, 1000.5f, 0, {18}}, RaceCase{"distance 9999", 0, 0, 0, 9999, 0, {18}},
        RaceCase{"distance 10000", 0, 0, 0, 10000, 0, {}}, RaceCase{"distance 10001", 0, 0, 0, 10001, 0, {19}},
        RaceCase{"distance 100000", 0, 0, 0, 100000, 0, {}}, RaceCase{"distance 100008", 0, 0, 0, 100008, 0, {20}},
        RaceCase{"distance 250000", 0, 0, 0, 250000, 0, {}}, RaceCase{"distance 250016", 0, 0, 0, 250016, 0, {21}},
        RaceCase{"travelled 99.9", 0, 0, 0, 0, 99.9f, {}}, RaceCase{"travelled 100", 0, 0, 0, 0, 100, {25}},
        RaceCase{"travelled 249.9", 0, 0, 0, 0, 249.9f, {25}}, RaceCase{"travelled 250", 0, 0, 0, 0, 250, {26}},
        RaceCase{"travelled 999", 0, 0, 0, 0, 999, {26}}, RaceCase{"travelled 1000", 0, 0, 0, 0, 1000, {27}},
        RaceCase{"all at once", 30, 600, 120, 20000, 300, {1, 6, 12, 19, 26}}));

TEST(MultiplayerResultCheck, OnlyPrivateRoomWinsCountAndTheTenthAndHundredthUnlock) {
  pc::MemoryProfileStore p;
  checkMultiplayerResultAchievements(p, true, true, 1);    // a random online match
  checkMultiplayerResultAchievements(p, false, false, 1);  // not a multiplayer game
  EXPECT_EQ(p.getInt("totalWinsCount"), 0);
  EXPECT_TRUE(unlocked(p).empty());

  p.setInt("totalWinsCount", 9);
  checkMultiplayerResultAchievements(p, true, false, 2);  // a loss counts nothing
  EXPECT_TRUE(unlocked(p).empty());
  // The win is added before the count is compared: 9 becomes 10, which unlocks 16 in the same
  // call, along with 15.
  checkMultiplayerResultAchievements(p, true, false, 1);
  EXPECT_EQ(p.getInt("totalWinsCount"), 10);
  EXPECT_EQ(unlocked(p), (std::set<int>{15, 16}));

  // A separate store is needed because p already holds 16, which would hide that a count of 11
  // does not unlock it.
  pc::MemoryProfileStore q;
  q.setInt("totalWinsCount", 10);
  checkMultiplayerResultAchievements(q, true, false, 1);  // the count is 11 at this check
  EXPECT_EQ(unlocked(q), (std::set<int>{15}));
  // Flag 15 is already set in q from the win above, so only 17 is asked about afterwards.
  q.setInt("totalWinsCount", 100);
  checkMultiplayerResultAchievements(q, true, false, 3);  // 100 at a check, even after a loss
  EXPECT_TRUE(isAchievementUnlocked(q, 17));
}

TEST(ShieldCheck, UnlocksExactlyAtFiveTwentyAndFifty) {
  pc::MemoryProfileStore p;
  std::set<int> seenAt;
  // Each call adds one to the stored count, so kill equals that count after the call. The loop
  // runs one past 50 to show that nothing changes beyond the last threshold.
  for (int kill = 1; kill <= 51; ++kill) {
    auto before = unlocked(p);
    checkShieldKillAchievements(p);
    // A flag that was cleared again would also change the set and add a kill number to seenAt.
    if (unlocked(p) != before) seenAt.insert(kill);
  }
  EXPECT_EQ(seenAt, (std::set<int>{5, 20, 50}));
  EXPECT_EQ(unlocked(p), (std::set<int>{22, 23, 24}));
  EXPECT_EQ(p.getInt("shieldPowerupUsedCount"), 51);
}

TEST(ProgressTexts, ShowTheStoredCounts) {
  pc::MemoryProfileStore p;
  p.setInt("totalRoadsCount", 130);
  p.setInt("powerupsUsedCount", 7);
  // The two win counters get different values, so the text for 16 shows which one it reads: 12 is
  // gamesWinCount.
  p.setInt("gamesWinCount", 12);
  p.setInt("totalWinsCount", 3);
  p.setInt("shieldPowerupUsedCount", 6);
  // The fraction is dropped, not rounded: 312.87 shows as 312m.
  p.setFloat("distanceTravelled", 312.87f);
  // The count is not capped at the target, hence 130/100.
  EXPECT_EQ(*achievementProgressText(p, 4), "Roads Crossed: 130/100");
  EXPECT_EQ(*achievementProgressText(p, 7), "Roads Crossed: 130/1000");
  EXPECT_EQ(*achievementProgressText(p, 12), "Powerups Used: 7/100");
  EXPECT_EQ(*achievementProgressText(p, 16), "Wins Count: 12");
  EXPECT_EQ(*achievementProgressText(p, 23), "Cars Blow: 6");
  EXPECT_EQ(*achievementProgressText(p, 27), "Distance Travelled: 312m");
  // Flags 0 and 21 depend on values of a single race passed to the check, so there is no stored
  // count to show.
  EXPECT_FALSE(achievementProgressText(p, 0).has_value());
  EXPECT_FALSE(achievementProgressText(p, 21).has_value());
}

}  // namespace
}  // namespace game
