// The online race scene with no network: a lone master whose race view's calls run locally.
// What it pins needs no peers: the field, the world's clock and orders, the chicken's walks and
// deaths, the ranking, the death panel and the results.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics.h"
#include "game/online/ranking.h"
#include "game/online/road_controller_multiplayer.h"
#include "game/online/roads_manager_multi_player.h"
#include "game/race/character_ai.h"
#include "game/race/endless_ground.h"
#include "game/race/player_position.h"
#include "game/scenes/multiplayer_probes.h"
#include "game/shell/player_pref_tag.h"
#include "race_fixture.h"

namespace game::test {
namespace {

class MpLocalRace : public MpRaceFixture {};

TEST_F(MpLocalRace, LoneOnlinePlayerRacesBotsInARowAndTheCountdownStartsIt) {
  setUpGame(true, 94);
  loadRace();
  // Own chicken, then 1 s later the bots, then the countdown of 4 s.
  ASSERT_TRUE(runUntil([&] { return gp().bootState() == GamePlayMultiplayer::BootState::CountingDown; }, 3));
  EXPECT_EQ(gp().entryCount(), 95);
  EXPECT_EQ(gp().actualMultiplayersCount, 1);
  for (int b = 0; b < 94; ++b) {
    auto* obj = gp().playersList.players[static_cast<size_t>(1 + b)].playerObject;
    ASSERT_NE(obj, nullptr);
    EXPECT_FLOAT_EQ(obj->transform().position().x, -6.f * 1 - 6.f - 6.f * static_cast<float>(b)) << b;
    EXPECT_EQ(obj->getComponent<CharacterAI>()->characterAIID, 1 + b);
  }
  EXPECT_FALSE(gp().isGameStart);
  EXPECT_TRUE(runUntil([&] { return gp().isGameStart; }, 4.5f));
  EXPECT_EQ(label("connectingText"), "");
}

TEST_F(MpLocalRace, WorldIsLaidOnAFourSecondClockInTheFixedOrder) {
  setUpGame(false, 2);
  loadRace();
  auto& rm = *RoadsManagerMultiPlayer::instance;
  EXPECT_EQ(rm.pairsLaid(), 1);
  run(4.05f);
  EXPECT_EQ(rm.pairsLaid(), 2);
  run(8.f);
  EXPECT_EQ(rm.pairsLaid(), 4);
  // Belts A B C D, roads in the scenario's order, sides left, right, left ...
  pc::Transform& strip = rm.roadAndGreenBeltParentObject->transform();
  for (int k = 0; k < 4; ++k) {
    auto* road = strip.getChild(2 + 2 * k)->gameObject()->getComponent<RoadControllerMultiplayer>();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->roadSide,
              k % 2 == 0 ? RoadControllerMultiplayer::RoadSide::left : RoadControllerMultiplayer::RoadSide::right);
  }
}

TEST_F(MpLocalRace, SceneryGroundContinuesFromTheStripsEndAndFollowsItsClock) {
  setUpGame(false, 2);
  loadRace();
  auto* ground = engine.findObjectOfType<EndlessGround>();
  ASSERT_NE(ground, nullptr);
  ASSERT_FALSE(ground->tiles.empty());
  pc::Transform& strip = RoadsManagerMultiPlayer::instance->roadAndGreenBeltParentObject->transform();
  auto checkTiles = [&] {
    pc::Vec3 at = strip.getChild(strip.childCount() - 1)->getChild(1)->position();
    for (auto* tile : ground->tiles) {
      EXPECT_EQ(tile->transform().position(), at);
      EXPECT_TRUE(tile->getComponentsInChildren<pc::Collider>(true).empty()) << "scenery takes no part in the race";
      EXPECT_NE(tile->transform().parent(), &strip) << "never one of the strip's segments";
      at.z -= ground->tileDepth;
    }
    // Far enough to meet the fog, wherever the camera stands on the laid strip.
    EXPECT_GE(ground->tileDepth * static_cast<float>(ground->tiles.size()), 150.f);
  };
  checkTiles();
  const int segments = strip.childCount();
  run(4.05f);  // the clock lays the next pair
  EXPECT_EQ(strip.childCount(), segments + 2);
  checkTiles();
}

TEST_F(MpLocalRace, CarIntervalsByRoadTypeAndLanesInTurn) {
  const struct {
    RoadControllerMultiplayer::RoadType type;
    float seconds;
  } table[] = {{RoadControllerMultiplayer::RoadType::OneLane, 1.f},
               {RoadControllerMultiplayer::RoadType::TwoLane, 0.6f},
               {RoadControllerMultiplayer::RoadType::ThreeLane, 0.5f},
               {RoadControllerMultiplayer::RoadType::FiveLane, 0.3f},
               {RoadControllerMultiplayer::RoadType::SixLane, 0.3f}};
  for (auto& row : table) EXPECT_FLOAT_EQ(RoadControllerMultiplayer::spawnIntervalFor(row.type), row.seconds);
}

TEST_F(MpLocalRace, ReleaseJustShortOfANewMarkerWalksOnToItAndRestsThere) {
  setUpGame(false, 2);
  loadRace();
  ASSERT_TRUE(runUntil([&] { return gp().isGameStart; }, 8));
  PlayerMultiplayer* p = me();
  ASSERT_NE(p, nullptr);
  // Walk onto the first belt, to 0.15 short of its marker (inside the 0.2 window).
  press();
  ASSERT_TRUE(runUntil([&] { return p->isEnteringNewPoint; }, 5));
  float markerZ = p->currentStartPosition.z;
  while (myZ() - markerZ > 0.15f + 1e-3f) {
    float left = myZ() - markerZ - 0.15f;
    frame(std::min(kFrame, left / p->movementSpeed));
  }
  release();
  run(1.f);
  EXPECT_LE(std::fabs(myZ() - markerZ), 0.1f + 1e-4f);
  EXPECT_FALSE(p->isMoving);
  EXPECT_EQ(label("roadCrossedText"), "1");
}

TEST_F(MpLocalRace, ChickenLeftStandingAfterAForwardWalkStillDiesOfIdling) {
  setUpGame(false, 2);
  loadRace();
  ASSERT_TRUE(runUntil([&] { return gp().isGameStart; }, 8));
  PlayerMultiplayer* p = me();
  press();
  ASSERT_TRUE(runUntil([&] { return p->isEnteringNewPoint; }, 5));
  release();  // walks on to the new belt's marker, then stands
  run(1.f);
  EXPECT_FALSE(p->isEnteringNewPoint);
  // The red warning 3 s after the walk, the death 18 s after it: the race cannot stall.
  run(3.2f);
  EXPECT_TRUE(shown("timerRedImage"));
  EXPECT_TRUE(runUntil([&] { return p->isDead; }, 16));
}

TEST_F(MpLocalRace, IdleChickenDiesAfterEighteenSecondsAndTheResultsCome) {
  setUpGame(false, 2);
  loadRace();
  ASSERT_TRUE(runUntil([&] { return gp().isGameStart; }, 8));
  PlayerMultiplayer* p = me();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(runUntil([&] { return p->isDead; }, 20));
  EXPECT_TRUE(gp().isStaticDeath);
  run(0.6f);
  EXPECT_TRUE(shown("waitForOtherGameOverObject"));
  EXPECT_EQ(label("gameOverPositionText").rfind("POSITION: ", 0), 0u);
  EXPECT_NE(label("gameOverPositionText").find("/3"), std::string::npos);
  EXPECT_EQ(label("gameOverRoadsCrossedText"), "ROADS CROSSED: 0");
  // playerDied 1 s later ends the race (one human); the results 5 s after that.
  ASSERT_TRUE(runUntil([&] { return gp().isGameEnded; }, 1.5f));
  EXPECT_FALSE(shown("gameOverUIObject"));
  EXPECT_TRUE(runUntil([&] { return shown("gameOverUIObject"); }, 5.5f));
  EXPECT_EQ(mpResultsText().empty(), false);
  EXPECT_EQ(label("playerPositionsText0"), "1");
}

TEST(FieldRankingTest, PositionsCountEntriesAtLeastAsFarAndMatchACount) {
  FieldRanking r;
  r.reset(3);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(r.position(e), 3);
  r.update(0, 1.f);
  r.update(1, 5.f);
  r.update(2, 5.f);
  EXPECT_EQ(r.position(0), 3);
  EXPECT_EQ(r.position(1), 2);
  EXPECT_EQ(r.position(2), 2);
  // Against the plain count on a random walk of many reports.
  const int n = 98;
  r.reset(n);
  std::vector<float> d(n, 0.f);
  uint32_t s = 12345;
  for (int step = 0; step < 20000; ++step) {
    s = s * 1664525u + 1013904223u;
    int e = static_cast<int>(s % n);
    s = s * 1664525u + 1013904223u;
    float v = static_cast<float>((s >> 8) % 40) * 0.5f;  // few values: many ties
    d[static_cast<size_t>(e)] = v;
    r.update(e, v);
    if (step % 97 == 0)
      for (int k = 0; k < n; ++k) {
        int count = 0;
        for (float x : d) count += x >= d[static_cast<size_t>(k)] ? 1 : 0;
        ASSERT_EQ(r.position(k), count) << step << " " << k;
      }
  }
  for (int k = 1; k < n; ++k) EXPECT_GE(r.distance(r.entryAt(k - 1)), r.distance(r.entryAt(k)));
}

}  // namespace
}  // namespace game::test
