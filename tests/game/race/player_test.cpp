// The player's chicken: walking under input, the return walks, the idle death, power-ups,
// shield kills and the distance score.
#include <cmath>

#include "engine/components.h"
#include "game/race/player_position.h"
#include "game/race/roads_manager.h"
#include "game/shell/game_manager.h"
#include "game/shell/game_tags.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/rank_tier.h"
#include "race_fixture.h"

namespace game::test {
namespace {

// Steers the player's chicken by press, hold and release, or sets its position directly, and reads
// the effect from its position, the game state, the visible objects and the stored preferences.
// Walking forward lowers z, so a point further along the course has a smaller z. Timed rules are
// tested by stopping just before and just after the moment they should act. Cars and pickups are
// created on top of the player to force a contact, and stored stock or counters are set before the
// race starts.
class PlayerTest : public RaceFixture {};

struct ReleaseCase {
  const char* name;
  float offset;  // release point relative to the first belt's marker, + = short of it (z larger)
};

class ReleaseTest : public RaceFixture, public ::testing::WithParamInterface<ReleaseCase> {};

// Wherever the press ends around the first belt, the chicken has to finish at the belt's marker,
// walking on if it stopped short and back if it went too far.
TEST_P(ReleaseTest, ReturnWalkComesToRestOnTheNewBeltsMarker) {
  startRace(95, 42);
  pc::Vec3 marker = markerOf(0);
  holdUntilZ(marker.z + GetParam().offset);
  release();
  run(2.f);
  EXPECT_NEAR(playerZ(), marker.z, 0.1f);
  EXPECT_FALSE(player().isEnteringNewPoint);
  // Reaching the belt counts one road, whichever side of its marker the release came on.
  EXPECT_EQ(gp().roadCrossed, 1);
  float rest = playerZ();
  run(2.f);
  EXPECT_FLOAT_EQ(playerZ(), rest);  // it stays put; the idle countdown is running again
  // Above 0 and below 15 means that the countdown runs and has neither stopped nor run out.
  EXPECT_GT(player().countDownTimer, 0);
  EXPECT_LT(player().countDownTimer, 15);
}

INSTANTIATE_TEST_SUITE_P(Player, ReleaseTest,
                         ::testing::Values(ReleaseCase{"ShortOfMarker", 1.0f},
                                           ReleaseCase{"InsideTheWindowShort", 0.15f}, ReleaseCase{"JustShort", 0.12f},
                                           ReleaseCase{"PastMarker", -0.15f}, ReleaseCase{"WellPast", -1.5f}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PlayerTest, ReturnWalkTakesWholeStepsAndRestsInsideTheWindowNotOnThePoint) {
  startRace(95, 42);
  pc::Vec3 marker = markerOf(0);
  holdUntilZ(marker.z - 0.2f);  // past the marker and its pickup (which may be a speed boost)
  // The step is measured after the pickup has been passed, because a boost from it would lengthen
  // each step.
  float step = player().movementSpeed * engine.time().fixedDeltaTime();
  // Without this the spot chosen below would not lie between 0.1 and one step from the marker.
  ASSERT_GT(step, 0.1f);
  // Released past the marker (the back walk) so that two whole steps leave it between 0.1 and
  // one step short: the third step crosses the point and ends inside the window beyond it.
  float releasedAt = marker.z - (2.f * step + (0.1f + step) / 2.f);
  holdUntilZ(releasedAt);
  release();
  run(2.f);
  // Exactly three full steps are expected; a walk that trimmed its last step to land on the marker
  // would cover less.
  EXPECT_NEAR(playerZ() - releasedAt, 3.f * step, 1e-4f);  // no shortened last step
  EXPECT_LE(std::fabs(playerZ() - marker.z), 0.1f);
  EXPECT_GT(std::fabs(playerZ() - marker.z), 1e-3f);  // not snapped onto the point
}

TEST_F(PlayerTest, ReleaseOnTheRoadWalksBackToTheStartPoint) {
  startRace(95, 42);
  pc::Vec3 start = player().transform().position();
  // No belt has been reached at this point, so the place to return to is still the start and no
  // road may count.
  holdUntilZ(start.z - 3.f);  // past the start ground's edge, on the first road
  release();
  run(2.f);
  EXPECT_NEAR(playerZ(), start.z, 0.1f);
  EXPECT_EQ(gp().roadCrossed, 0);
}

TEST_F(PlayerTest, EnteringABeltASecondTimeCountsNothing) {
  startRace(95, 42);
  pc::Vec3 marker = markerOf(0);
  holdUntilZ(marker.z - 3.f);  // onto the next road
  release();
  run(2.f);  // back onto the marker
  // The number of road pieces after the first entry is the baseline, since entering a belt can
  // also extend the course.
  int segments = RoadsManager::instance->roadAndGreenBeltParentObject->transform().childCount();
  EXPECT_EQ(gp().roadCrossed, 1);
  // Walk back over the belt's edge and forward again: no new road, no new count.
  player().transform().setPosition(marker + pc::Vec3{0, 0, 4.f});
  // A few frames beyond the belt's near edge let the chicken leave the belt, so that the next walk
  // really enters it again.
  run(0.1f);
  holdUntilZ(marker.z - 0.5f);
  release();
  run(1.f);
  EXPECT_EQ(gp().roadCrossed, 1);
  EXPECT_EQ(RoadsManager::instance->roadAndGreenBeltParentObject->transform().childCount(), segments);
}

// The stops fall at 8.9 and 9.1 seconds around the warning, 14.9 and 15.1 around the death, and
// 15.45 and 15.65 around the opening of the screen.
TEST_F(PlayerTest, IdleChickenWarnedAtNineDiesAtFifteenAndIsNotFlung) {
  startRace(95, 8);
  pc::Vec3 start = player().transform().position();
  run(8.9f);
  EXPECT_FALSE(obj("warningObjects"));
  EXPECT_TRUE(obj("timerRedImage"));
  run(0.2f);
  EXPECT_TRUE(obj("warningObjects"));
  run(5.8f);  // 14.9 s
  EXPECT_FALSE(gp().issGameOver);
  run(0.2f);
  EXPECT_TRUE(gp().issGameOver);
  EXPECT_TRUE(gp().isStaticDeath);
  EXPECT_FALSE(obj("warningObjects"));
  run(0.35f);  // the idle path opens the screen after 0.5 s, without a crack
  EXPECT_FALSE(obj("gameOverUIObject"));
  run(0.2f);
  EXPECT_TRUE(obj("gameOverUIObject"));
  EXPECT_FALSE(obj("crackImage"));
  run(1.f);
  // The position must match exactly: a car death throws the chicken at the camera, an idle death
  // leaves it lying where it stood.
  EXPECT_EQ(player().transform().position(), start);
  EXPECT_EQ(player().playerAnim->currentState(), "Die");
}

TEST_F(PlayerTest, PressStopsTheCountdownAndItRestartsWhenTheWalkEnds) {
  startRace(95, 8);
  run(10.f);
  EXPECT_TRUE(obj("warningObjects"));
  hold(0.3f);
  EXPECT_FALSE(obj("warningObjects"));
  EXPECT_FALSE(obj("timerRedImage"));
  // The release starts a walk to the resting point, and the countdown starts again when that walk
  // is over; one second is enough for it here.
  run(1.f);
  EXPECT_TRUE(obj("timerRedImage"));
  run(13.f);
  EXPECT_FALSE(gp().issGameOver);  // 24 s in, but only ~13 s since it stopped
}

TEST_F(PlayerTest, CarDeathFlingsTheChickenAtTheCameraAndCracksTheScreen) {
  startRace(95, 8);
  pc::Vec3 p = player().transform().position();
  // Taken before the car strikes, so the throw is measured against where the camera stood at the
  // death.
  pc::Vec3 cam = engine.findWithTag(GameTags::camera)->transform().position();
  engine.instantiate("Car0", p, {});
  run(0.1f);
  EXPECT_TRUE(player().isDead);
  EXPECT_TRUE(gp().issGameOver);
  EXPECT_FALSE(gp().isStaticDeath);
  run(0.2f);
  EXPECT_TRUE(obj("crackImage"));
  // About 0.55 seconds after the car appears the throw has reached its end point, 1.5 to the side
  // of the camera.
  run(0.25f);
  pc::Vec3 at = player().transform().position();
  EXPECT_NEAR(at.x, cam.x + 1.5f, 0.05f);  // the first belt is not reached: left camera side
  EXPECT_NEAR(at.z, cam.z, 0.05f);
  run(0.5f);
  EXPECT_TRUE(obj("gameOverUIObject"));
  // The crack belongs to the moment between the hit and the game-over screen, so it has to be gone
  // once the screen is up.
  EXPECT_FALSE(obj("crackImage"));
}

struct ShieldCase {
  int before;
  int unlocked;  // -1: none
};

class ShieldKillTest : public RaceFixture, public ::testing::WithParamInterface<ShieldCase> {};

// Starts from a stored number of shield kills, adds one, and checks which achievement that
// unlocks.
TEST_P(ShieldKillTest, ShieldDestroysTheCarSpendsItselfAndCountsTheKill) {
  prefs().setInt(PlayerPrefTag::shieldPowerup, 1);
  prefs().setInt(PlayerPrefTag::shieldPowerupUsedCount, GetParam().before);
  startRace(95, 13);
  engine.find("shieldPowerupButton")->getComponent<pc::Button>()->click();
  EXPECT_TRUE(gp().isUsingShieldPowerup);
  EXPECT_TRUE(obj("shieldParticleObject"));
  // The stock drops at the click, before the shield has stopped anything.
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::shieldPowerup), 0);
  auto* car = engine.instantiate("Car0", player().transform().position(), {});
  // The reference turns empty when the car is destroyed, which the raw pointer cannot show, so it
  // is made while the car still exists.
  pc::Ref<pc::GameObject> ref(car);
  run(0.1f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(gp().issGameOver);
  EXPECT_FALSE(gp().isUsingShieldPowerup);
  EXPECT_FALSE(obj("shieldParticleObject"));
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::shieldPowerupUsedCount), GetParam().before + 1);
  // Just the expected number may be unlocked; -1 matches none of the three, so all of them must
  // then read 0.
  for (int a : {22, 23, 24})
    EXPECT_EQ(prefs().getInt(prefKey(PlayerPrefTag::achievementNumberUnlocked, a)), a == GetParam().unlocked ? 1 : 0)
        << a;
  // Spent: the next car kills.
  engine.instantiate("Car1", player().transform().position(), {});
  run(0.1f);
  EXPECT_TRUE(gp().issGameOver);
}

// Reaching 5, 20 or 50 kills unlocks 22, 23 or 24. Starting at 5 gives 6, which unlocks nothing:
// the achievement comes on reaching the mark, not for being above it.
INSTANTIATE_TEST_SUITE_P(Player, ShieldKillTest,
                         ::testing::Values(ShieldCase{4, 22}, ShieldCase{19, 23}, ShieldCase{49, 24}, ShieldCase{5, -1},
                                           ShieldCase{0, -1}));

TEST_F(PlayerTest, PickupsStartTheirPowerupsAndAShieldDropsThePendingShieldPickup) {
  startRace(95, 37);
  // Set by hand to stand for a shield pickup still waiting on the course; starting a shield has to
  // clear it.
  gp().isPowerupAvailable = true;
  engine.instantiate("ShieldPickup", player().transform().position(), {});
  run(0.1f);
  EXPECT_TRUE(gp().isUsingShieldPowerup);
  EXPECT_FALSE(gp().isPowerupAvailable);
  // Read after the shield and before the speed pickup, so that the factor of 1.25 is measured
  // against the normal speed.
  float base = player().movementSpeed;
  engine.instantiate("SpeedPickup", player().transform().position(), {});
  run(0.1f);
  EXPECT_TRUE(gp().isUsingSpeedPowerup);
  EXPECT_FLOAT_EQ(player().movementSpeed, base * 1.25f);
  EXPECT_TRUE(obj("speedPowerupObject"));
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::powerupsUsedCount), 0);  // pickups are not stock
}

TEST_F(PlayerTest, ShieldLastsTenSeconds) {
  prefs().setInt(PlayerPrefTag::shieldPowerup, 2);
  startRace(95, 13);
  engine.find("shieldPowerupButton")->getComponent<pc::Button>()->click();
  engine.find("shieldPowerupButton")->getComponent<pc::Button>()->click();  // ignored while up
  // Two clicks take one shield from the stock of two, because the second comes while the first is
  // still up.
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::shieldPowerup), 1);
  // The shield is still up at 9.9 seconds and gone at 10.1.
  run(9.9f);
  EXPECT_TRUE(gp().isUsingShieldPowerup);
  run(0.2f);
  EXPECT_FALSE(gp().isUsingShieldPowerup);
}

TEST_F(PlayerTest, SpeedBoostRaisesSpeedForTenSecondsAndCreditsItsDistance) {
  prefs().setInt(PlayerPrefTag::speedPowerup, 1);
  startRace(95, 17);
  float base = player().movementSpeed;
  engine.find("speedPowerupButton")->getComponent<pc::Button>()->click();
  EXPECT_FLOAT_EQ(player().movementSpeed, base * 1.25f);
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::powerupsUsedCount), 1);
  engine.find("speedPowerupButton")->getComponent<pc::Button>()->click();  // no stock, boost on: nothing
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::powerupsUsedCount), 1);
  // A speed pickup touched during the boost goes without effect.
  auto* pickup = engine.instantiate("SpeedPickup", player().transform().position(), {});
  pc::Ref<pc::GameObject> ref(pickup);
  run(0.1f);
  EXPECT_FALSE(ref);
  // The second pickup is used up without stacking: the speed stays at 1.25 times the base, not
  // 1.25 times that again.
  EXPECT_FLOAT_EQ(player().movementSpeed, base * 1.25f);
  pc::Vec3 before = player().transform().position();
  // Moving the chicken two units during the boost gives a known distance to credit when the boost
  // ends.
  player().transform().setPosition(before + pc::Vec3{0, 0, -2.f});
  // With the 0.1 seconds above this passes the ten-second limit but stays under the 15 seconds of
  // the idle death.
  run(10.f);
  EXPECT_FLOAT_EQ(player().movementSpeed, base);
  EXPECT_FALSE(gp().isUsingSpeedPowerup);
  EXPECT_NEAR(prefs().getFloat(PlayerPrefTag::distanceTravelled), 2.f, 0.2f);
}

TEST_F(PlayerTest, DeathWithoutABoostCreditsTheDistanceFromTheOrigin) {
  startRace(95, 19);
  pc::Vec3 at = player().transform().position();
  engine.instantiate("Car0", at, {});
  run(0.05f);
  // The chicken has not walked, so a distance from its spawn would be about 0; the credited amount
  // is the length of its position vector, measured from the world origin.
  EXPECT_NEAR(prefs().getFloat(PlayerPrefTag::distanceTravelled), at.length(), 0.2f);
}

TEST_F(PlayerTest, DistanceScoreIsMultipliedByTheCollectedAchievements) {
  prefs().setInt(PlayerPrefTag::achievementCollectedCount, 3);
  startRace(95, 23);
  player().transform().setPosition(player().spawnPointPosition + pc::Vec3{0, 0, -10.f});
  // Ten units walked times three achievements gives 30.
  EXPECT_FLOAT_EQ(player().distanceFromSpawnPoint(), 30.f);
  // The wait lets the label pick up the new distance, which it shows with two decimals.
  run(1.2f);
  EXPECT_EQ(engine.find("playerDistanceText_gameplay")->getComponent<pc::Label>()->text, "30.00m");
  EXPECT_EQ(engine.find("playerDistanceMultiplayerText_gameplay")->getComponent<pc::Label>()->text, "x3");
}

TEST_F(PlayerTest, CoinContactAddsOneTo49AndStoresTheBalance) {
  startRace(95, 29);
  int before = gp().coins;
  engine.instantiate("CoinPickup", player().transform().position(), {});
  run(0.1f);
  // The amount is random, so the gain is taken from the balance and then compared with the range
  // and the text on screen.
  int gained = gp().coins - before;
  EXPECT_GE(gained, 1);
  EXPECT_LE(gained, 49);
  EXPECT_EQ(prefs().getInt(PlayerPrefTag::totalCoins), gp().coins);
  EXPECT_TRUE(obj("coinsObject"));
  EXPECT_EQ(engine.find("coinsOnRoadText")->getComponent<pc::Label>()->text, std::to_string(gained));
  EXPECT_TRUE(engine.findGameObjectsWithTag(GameTags::coin).size() <= 1u);  // the touched coin is gone
}

TEST_F(PlayerTest, RankCrownFollowsTheTier) {
  struct Case {
    // Places 1 to 3 have a crown each, and wider bands share one, with both ends of a band listed,
    // such as 4 and 10 or 11 and 25. Beyond 1000, and for 0 or less, there is none, given as -1.
    int rank, crown;
  } cases[] = {{1, 0},  {2, 1},   {3, 2},   {4, 3},    {10, 3},    {11, 4}, {25, 4},
               {26, 5}, {100, 5}, {101, 6}, {1000, 6}, {1001, -1}, {0, -1}, {-1, -1}};
  for (auto& c : cases) EXPECT_EQ(rankCrownIndex(c.rank), c.crown) << c.rank;
}

TEST_F(PlayerTest, TheStoredCharacterRacesAndABrokenOneFallsBackToTheFirst) {
  for (int stored : {7, 42, -3}) {
    SCOPED_TRACE(stored);
    struct Race : RaceFixture {
      void TestBody() override {}
    } run;
    run.prefs().setInt(PlayerPrefTag::currentPlayer, stored);
    run.startRace(95, 3);
    // Index 7 exists and is kept, while 42 and -3 are out of range and give character 0.
    int want = stored == 7 ? 7 : 0;
    EXPECT_EQ(run.player().gameObject()->name(), "playersObject" + std::to_string(want));
    // Exactly one tagged player may remain, so the characters that were not chosen cannot be found
    // by tag.
    EXPECT_EQ(run.engine.findGameObjectsWithTag(GameTags::player).size(), 1u);
  }
}

TEST_F(PlayerTest, PressOnAButtonAlsoWalks) {
  startRace(95, 31);
  float z = playerZ();
  press();
  // The click comes while the press is held and must not swallow it: the chicken still walks more
  // than two units.
  engine.find("speedPowerupButton")->getComponent<pc::Button>()->click();
  run(0.5f);
  release();
  EXPECT_LT(playerZ(), z - 2.f);
}

}  // namespace
}  // namespace game::test
