// The cars' warning over the offline field: the AI chickens cross roads and most of them live
// through the first seconds of a race the player walks on through.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/race/car_ai.h"
#include "game/race/character_ai.h"
#include "game/race/roads_manager.h"
#include "race_fixture.h"

namespace game::test {
namespace {

using Cause = CharacterAI::DeathCause;

struct FieldCount {
  int field = 0, alive = 0, walking = 0, backingOff = 0, timed = 0;
};

FieldCount countField(GamePlay& gp) {
  FieldCount n;
  for (auto& r : gp.charactersList) {
    auto* ai = r.characterObject ? r.characterObject->getComponent<CharacterAI>() : nullptr;
    if (!ai) continue;
    ++n.field;
    if (!ai->isDead) ++n.alive;
    switch (ai->deathCause()) {
      case Cause::carWhileWalking: ++n.walking; break;
      case Cause::carWhileBackingOff:
      case Cause::carWhileReturning: ++n.backingOff; break;
      case Cause::timer: ++n.timed; break;
      default: break;
    }
  }
  return n;
}

class CarWarningTest : public RaceFixture {};

// The player walks on for ten seconds (a shield keeps it walking), laying the strip ahead of
// the field. In every race nine in ten of the field live and under one in twenty dies backing
// off from a car or returning (with the first-hit rays against the step, over nine in ten were
// dead by then, three in four of them that way; warned of the cars on the strip only, with a
// back-off wherever walking on was not safe, seven in ten lived and one in five died so).
TEST_F(CarWarningTest, MostOfTheFieldLivesTenSecondsOfAPlayerWalkingOn) {
  FieldCount all;
  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    struct Race : RaceFixture {
      void TestBody() override {}
    } race;
    race.startRace(98, seed);
    race.press();
    for (float t = 0; t < 10.f; t += kFrame) {
      race.gp().isUsingShieldPowerup = true;
      race.frame();
    }
    FieldCount n = countField(race.gp());
    ASSERT_EQ(n.field, 97);
    EXPECT_EQ(n.timed, 0);  // no chicken dies by itself this early
    EXPECT_GT(n.alive * 10, n.field * 9) << n.alive << " of " << n.field << " alive";
    EXPECT_LT(n.backingOff * 20, n.field) << n.backingOff << " died backing off or returning";
    all.field += n.field;
    all.alive += n.alive;
  }
  EXPECT_GT(all.alive * 20, all.field * 19) << all.alive << " of " << all.field << " alive";
}

// A chicken about to step into a lane a car will pass while it crosses is held at the lane's
// edge and lives; once the car has gone it walks on across.
TEST_F(CarWarningTest, AChickenIsHeldAtTheLaneEdgeUntilTheCarHasPassed) {
  startRace(95, 7);
  auto* ai = gp().charactersList[40].characterObject->getComponent<CharacterAI>();
  for (auto& r : gp().charactersList) r.characterObject->getComponent<CharacterAI>()->cancelInvoke();
  run(0.05f);
  pc::Vec3 p = ai->transform().position();
  ASSERT_FALSE(ai->isDead);
  ASSERT_FALSE(ai->isWandering);
  // A car whose band begins 0.5 ahead of the chicken, 14 to its +x and driving towards -x:
  // walking on, the chicken would be in the band when the car passes (in about 0.3 s).
  constexpr float kBand = 0.8f + 0.35f;  // the car's half-depth and the chicken's half-size
  float laneZ = p.z - 0.5f - kBand;
  auto* car = engine.instantiate("Car0", {p.x + 14.f, 0, laneZ}, {});
  car->getComponent<CarAI>()->carSide = CarAI::CarSide::left;
  bool held = false;
  ASSERT_TRUE(runUntil(
      [&] {
        held = held || ai->isWandering || ai->held();
        return ai->isDead || car->transform().position().x < p.x - 5.f;
      },
      2.f));
  EXPECT_TRUE(held);
  EXPECT_FALSE(ai->isDead);
  EXPECT_GT(ai->transform().position().z, laneZ + kBand);  // still short of the lane
  ASSERT_TRUE(runUntil([&] { return ai->isDead || ai->transform().position().z < laneZ - 1.5f; }, 3.f));
  EXPECT_FALSE(ai->isDead);
}

// With the player idle nothing is laid beyond the first road: the field walks up to the laid
// strip's end and waits there (for a road that never comes) instead of walking on over the
// car-free ground beyond it.
TEST_F(CarWarningTest, WithThePlayerIdleNoChickenWalksBeyondTheLaidStrip) {
  startRace(98, 21);
  const float endZ = RoadsManager::instance->stripEndZ();
  ASSERT_LT(endZ, 0.f);
  int waiting = 0;
  float best = 0;
  for (float t = 0; t < 25.f; t += kFrame) {
    frame();
    for (auto& r : gp().charactersList) {
      auto* ai = r.characterObject ? r.characterObject->getComponent<CharacterAI>() : nullptr;
      if (!ai) continue;
      const float z = ai->transform().position().z;
      ASSERT_GE(z, endZ - 1e-3f) << "a chicken at z " << z << " beyond the strip's end at " << endZ;
      best = std::max(best, ai->distanceAfterDeath());
    }
  }
  EXPECT_EQ(RoadsManager::instance->stripEndZ(), endZ);
  for (auto& r : gp().charactersList) {
    auto* ai = r.characterObject ? r.characterObject->getComponent<CharacterAI>() : nullptr;
    if (ai && !ai->isDead && ai->transform().position().z < endZ + 0.01f) ++waiting;
  }
  EXPECT_GT(waiting, 0) << "best distance " << best;  // some got there and wait at the end
}

// A car with no live chicken within its reach sleeps through the steps and is woken in the
// step in which the field's front comes within reach; a car beside the field looks every step.
TEST_F(CarWarningTest, ACarSleepsUntilTheFieldComesWithinItsReach) {
  startRace(95, 9);
  press();
  run(0.05f);
  ASSERT_FALSE(gp().liveAIByZ().empty());
  const float front = gp().liveAIByZ().front().z;  // the field walks towards -z
  auto* nearCar = engine.instantiate("Car0", {300, 0, front}, {});
  auto* farCar = engine.instantiate("Car1", {300, 0, front - 26.f}, {});
  for (auto* c : {nearCar, farCar}) c->getComponent<CarAI>()->carSide = CarAI::CarSide::left;
  CarAI* nearAI = nearCar->getComponent<CarAI>();
  CarAI* farAI = farCar->getComponent<CarAI>();
  const CarAI::Tuning& k = farAI->tuning;
  const float reach = farAI->halfDepth() + k.chickenHalfSize + k.sideMargin + k.backOff + k.watchBehind + 1.f;
  run(0.1f);
  EXPECT_FALSE(nearAI->fixedUpdateAsleep());
  ASSERT_TRUE(farAI->fixedUpdateAsleep());
  const float farZ = farCar->transform().position().z;
  // Awake exactly from the step in which the director finds the field within its reach.
  bool woke = false;
  for (float t = 0; t < 6.f && !woke; t += kFrame) {
    gp().isUsingShieldPowerup = true;
    frame();
    const bool within = gp().liveAIWithin(farZ, reach);
    EXPECT_EQ(farAI->fixedUpdateAsleep(), !within) << t;
    woke = within;
  }
  EXPECT_TRUE(woke);
}

}  // namespace
}  // namespace game::test
