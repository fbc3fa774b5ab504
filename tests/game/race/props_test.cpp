// The small scene props: spinners, timed removal and hiding, the camera followers.
#include "engine/components.h"
#include "game/race/destroy_object.h"
#include "game/race/disable_object.h"
#include "game/race/follow_cam.h"
#include "game/race/rotate.h"
#include "game/shell/game_tags.h"
#include "race_fixture.h"

namespace game::test {
namespace {

// Exercises timed and touch-driven scene props in a live engine, advanced by the inherited run()
// and frame() in steps of 1/60 s. The pickup test starts a race because it needs a player to
// touch; the others build bare objects and set the component's fields by hand. Objects expected to
// be destroyed are watched through pc::Ref, which turns false where a raw pointer would dangle.
class PropsTest : public RaceFixture {};

TEST_F(PropsTest, PickupDisappearsAndLeavesItsEffectWhenThePlayerTouchesIt) {
  startRace(95, 1);
  auto* shield = engine.instantiate("ShieldPickup", player().transform().position() + pc::Vec3{0, 0, -3}, {});
  pc::Ref<pc::GameObject> ref(shield);
  run(0.1f);
  ASSERT_TRUE(ref);
  EXPECT_NEAR(shield->transform().position().y, 0.6f, 1e-4f);  // raised when it starts
  // It was placed 3 units away so that it could start untouched; moving it onto the player forces
  // the contact.
  shield->transform().setPosition(player().transform().position());
  run(0.1f);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(engine.find("PickupSparkle"));
  EXPECT_TRUE(gp().isUsingShieldPowerup);
}

TEST_F(PropsTest, DisableObjectHidesItselfAfterEachShowing) {
  auto* g = engine.createObject("popup");
  auto* d = g->addComponent<DisableObject>();
  d->timer = 1.f;
  run(0.5f);
  EXPECT_TRUE(g->activeSelf());
  run(0.6f);
  EXPECT_FALSE(g->activeSelf());
  g->setActive(true);
  // Showing it again restarts the full second: 54 frames (0.9 s) leave it visible, 12 more take it
  // past 1 s.
  run(0.9f);
  EXPECT_TRUE(g->activeSelf());
  run(0.2f);
  EXPECT_FALSE(g->activeSelf());
}

TEST_F(PropsTest, DestroyObjectRemovesItsObjectOnce) {
  auto* g = engine.createObject("fx");
  g->addComponent<DestroyObject>()->timer = 0.5f;
  pc::Ref<pc::GameObject> ref(g);
  // 27 frames make 0.45 s, short of the timer; the next 6 reach 0.55 s.
  run(0.45f);
  EXPECT_TRUE(ref);
  run(0.1f);
  EXPECT_FALSE(ref);
}

TEST_F(PropsTest, FollowCamWithUnitDivisorsSnapsToItsGoals) {
  auto* goal = engine.createObject("goal");
  goal->transform().setPosition({3, 4, 5});
  auto* aim = engine.createObject("aim");
  aim->transform().setPosition({0, 0, -10});
  auto* cam = engine.createObject("cam");
  auto* f = cam->addComponent<FollowCam>();
  f->CameraGoalPosition = goal;
  f->CameraGoalLookAt = aim;
  f->MovementDividor = f->LookAtDividor = 1.f;
  frame();
  EXPECT_EQ(cam->transform().position(), goal->transform().position());
  EXPECT_EQ(f->CameraCurrentLookAt, aim->transform().position());
}

}  // namespace
}  // namespace game::test
