// The cars' warning over the offline field: the AI chickens cross roads and most of them live
// through the first seconds of a race the player walks on through.
#include <gtest/gtest.h>

#include "game/race/car_ai.h"
#include "game/race/character_ai.h"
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
// the field. In every race more than half the field lives, three in five over the races, and
// under a third of the field dies backing off from a car or returning (with the first-hit rays
// against the step, over nine in ten were dead by then, three in four of them that way).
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
    EXPECT_GT(n.alive * 2, n.field) << n.alive << " of " << n.field << " alive";
    EXPECT_LT(n.backingOff * 3, n.field) << n.backingOff << " died backing off or returning";
    all.field += n.field;
    all.alive += n.alive;
  }
  EXPECT_GT(all.alive * 5, all.field * 3) << all.alive << " of " << all.field << " alive";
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
        held = held || ai->isWandering;
        return ai->isDead || car->transform().position().x < p.x - 5.f;
      },
      2.f));
  EXPECT_TRUE(held);
  EXPECT_FALSE(ai->isDead);
  EXPECT_GT(ai->transform().position().z, laneZ + kBand);  // still short of the lane
  ASSERT_TRUE(runUntil([&] { return ai->isDead || ai->transform().position().z < laneZ - 1.5f; }, 3.f));
  EXPECT_FALSE(ai->isDead);
}

}  // namespace
}  // namespace game::test
