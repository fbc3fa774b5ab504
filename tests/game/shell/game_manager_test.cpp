/*
 * Covers how the game-wide objects fill the profile, respect what is already stored and survive
 * scene changes as a single instance. Scene 0 builds them and the defaults are written during that
 * load, so a test that wants stored values puts them in the profile first. Leaving for scene 1 and
 * returning builds a second set, which has to give way to the first.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"

namespace {

using game::GameManager;
using game::prefKey;

// A menu-like scene that carries the game-wide objects, and a second scene to leave to.
struct GameManagerTest : ::testing::Test {
  pc::Engine e;
  void SetUp() override {
    e.registerScene(0, "menu", [](pc::Engine& en) { game::buildGameWideObjects(en); });
    e.registerScene(1, "race", [](pc::Engine& en) { en.createObject("race"); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(1 / 60.f);
  }
};

// No frame is run, so the defaults and the flags must come from the wake-up during the load, not
// from a later start.
TEST_F(GameManagerTest, FirstRunWritesTheDefaults) {
  e.loadSceneNow(0);
  auto& p = e.profile();
  EXPECT_EQ(p.getInt("totalCoins"), 100);
  EXPECT_EQ(p.getString("PlayerName"), "Player Name");
  EXPECT_EQ(p.getInt("sound"), 1);
  EXPECT_EQ(p.getInt("Music"), 1);
  EXPECT_EQ(p.getInt(prefKey("isPlayerLocked", 0)), 1);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(p.getInt(prefKey("isPlayerLocked", n)), 0);
  for (int n = 0; n <= 29; ++n) {
    EXPECT_TRUE(p.hasKey(prefKey("achievementNumberUnlocked", n)));
    EXPECT_TRUE(p.hasKey(prefKey("achievementNumberCollected", n)));
  }
  EXPECT_EQ(p.getInt("achievementCollectedCount"), 1);
  EXPECT_EQ(p.getInt("gameSparkActivated"), 1);
  // hasKey shows that the key was written, which a value of zero alone might not.
  EXPECT_TRUE(p.hasKey("distanceTravelled"));
  EXPECT_EQ(p.getFloat("distanceTravelled"), 0.f);
  for (const char* never : {"shieldPowerup", "currentPlayer", "adCount"}) EXPECT_FALSE(p.hasKey(never)) << never;
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_EQ(GameManager::instance->playerName, "Player Name");
  EXPECT_TRUE(GameManager::instance->isSoundAllow);
  EXPECT_TRUE(GameManager::instance->isMusicAllow);
}

// Coins, name and sound keep their stored values, while the two zeros at isPlayerLocked 0 and
// gameSparkActivated are turned back to 1. For isPlayerLocked, 1 means owned.
TEST_F(GameManagerTest, StoredValuesWinAndCharacterZeroIsForcedOwned) {
  auto& p = e.profile();
  p.setInt("totalCoins", 7);
  p.setString("PlayerName", "Hen");
  p.setInt("sound", 0);
  p.setInt(prefKey("isPlayerLocked", 0), 0);
  p.setInt("gameSparkActivated", 0);
  e.loadSceneNow(0);
  EXPECT_EQ(p.getInt("totalCoins"), 7);
  EXPECT_EQ(p.getInt(prefKey("isPlayerLocked", 0)), 1);
  EXPECT_EQ(p.getInt("gameSparkActivated"), 1);
  EXPECT_FALSE(GameManager::instance->isSoundAllow);
  EXPECT_EQ(GameManager::instance->playerName, "Hen");
}

TEST_F(GameManagerTest, ReenteringTheMenuKeepsTheSurvivorAndItsFlags) {
  e.loadSceneNow(0);
  // Lets the first manager start before its flag is set, since that start would clear it.
  frames(2);
  GameManager* first = GameManager::instance;
  first->isMultiplayerGame = true;
  first->totalPlayers = 95;
  e.profile().setInt("totalCoins", 250);
  // Changed in the profile only, so the survivor can learn the new name just from the duplicate's
  // wake-up.
  e.profile().setString("PlayerName", "Renamed");
  // Unlike loadSceneNow, this load takes effect in the frames that follow.
  e.loadScene(1);
  frames(1);
  e.loadScene(0);
  frames(3);
  EXPECT_EQ(GameManager::instance, first);
  EXPECT_EQ(e.findObjectsOfType<GameManager>().size(), 1u) << "the duplicate removed itself";
  EXPECT_TRUE(first->isMultiplayerGame) << "start of the survivor ran once only";
  EXPECT_EQ(first->totalPlayers, 95);
  EXPECT_EQ(first->playerName, "Renamed") << "the duplicate's wake-up refreshes the survivor's name";
  EXPECT_EQ(e.profile().getInt("totalCoins"), 250);
}

TEST_F(GameManagerTest, SurvivorStartsWithMultiplayerOff) {
  e.loadSceneNow(0);
  // The load has woken the manager but not started it; the start comes with the first frame and
  // clears the flag.
  GameManager::instance->isMultiplayerGame = true;  // set before its start
  frames(1);
  EXPECT_FALSE(GameManager::instance->isMultiplayerGame);
}

}  // namespace
