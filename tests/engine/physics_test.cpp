/*
 * Runs trigger contacts and ray casts through a real engine, built from small boxes that record
 * what they were told. Positions rely on a box half-extent of 0.5, which the ray distances show: a
 * box centred 4 away is hit at 3.5. Several tests turn on whether a step ran between a change and
 * the query, so the order of calls is part of what they check.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

struct Counter : pc::Behaviour {
  std::vector<std::string> hits;
  void onTriggerEnter(pc::Collider& other) override { hits.push_back(other.gameObject()->name()); }
};

struct PhysicsTest : ::testing::Test {
  pc::Engine e;
  // Without a body the collider counts as static. The Counter goes on every box, so either side of
  // a pair can be asked what it heard.
  pc::GameObject* box(const std::string& name, pc::Vec3 pos, bool trigger, bool body) {
    auto* g = e.createObject(name);
    g->transform().setPosition(pos);
    g->addComponent<pc::BoxCollider>()->isTrigger = trigger;
    if (body) g->addComponent<pc::Rigidbody>();
    g->addComponent<Counter>();
    return g;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) e.frame(0.02f);
  }
  static Counter* counter(pc::GameObject* g) { return g->getComponent<Counter>(); }
};

TEST_F(PhysicsTest, TriggerContactIsReportedToBothSidesOncePerContact) {
  auto* car = box("car", {5, 0, 0}, true, true);
  auto* chicken = box("chicken", {0, 0, 0}, false, false);
  step();
  EXPECT_TRUE(counter(chicken)->hits.empty());
  // Centres 0.5 apart with half-extents of 0.5 overlap by 0.5. The three steps that follow see the
  // same overlap, yet each side may hold only one entry.
  car->transform().setPosition({0.5f, 0, 0});
  step(3);
  EXPECT_EQ(counter(chicken)->hits, (std::vector<std::string>{"car"}));
  EXPECT_EQ(counter(car)->hits, (std::vector<std::string>{"chicken"}));
  // The step at x = 5 lets the pair separate; without it the move back would look like one
  // unbroken contact.
  car->transform().setPosition({5, 0, 0});
  step();
  car->transform().setPosition({0, 0, 0});
  step();
  EXPECT_EQ(counter(chicken)->hits.size(), 2u) << "leaving and coming back is a new contact";
}

TEST_F(PhysicsTest, NoContactWithoutTriggerOrWithoutBody) {
  auto* a = box("a", {0, 0, 0}, false, true);
  box("b", {0.2f, 0, 0}, false, true);  // two solid bodies: no trigger
  auto* c = box("c", {10, 0, 0}, true, false);
  box("d", {10.2f, 0, 0}, true, false);  // two static triggers: never tested
  step(2);
  EXPECT_TRUE(counter(a)->hits.empty());
  EXPECT_TRUE(counter(c)->hits.empty());
}

TEST_F(PhysicsTest, RemovedObjectStopsReporting) {
  auto* car = box("car", {0, 0, 0}, true, true);
  auto* other = box("other", {0.1f, 0, 0}, false, false);
  e.destroy(other);
  step(2);
  EXPECT_TRUE(counter(car)->hits.empty());
}

TEST_F(PhysicsTest, BothSidesHearOfAContactWhenTheFirstRemovesTheOther) {
  // Each side asks for the other's destruction from inside its callback. The collider and object
  // handed to the second callback must still be usable after the first has made its request.
  struct Remover : pc::Behaviour {
    int heard = 0;
    void onTriggerEnter(pc::Collider& other) override {
      ++heard;
      engine().destroy(other.gameObject());
    }
  };
  auto* a = box("a", {0, 0, 0}, true, true);
  auto* b = box("b", {0.3f, 0, 0}, true, true);
  auto* ra = a->addComponent<Remover>();
  auto* rb = b->addComponent<Remover>();
  // Steps physics alone: a frame would also run the pending removals, and ra and rb must outlive
  // the counts read below.
  e.physics().step(0.02f);
  EXPECT_EQ(ra->heard, 1);
  EXPECT_EQ(rb->heard, 1);
}

TEST_F(PhysicsTest, RayReportsTheFirstColliderAndSkipsTheOneItStartsIn) {
  // The rays start at this box's centre, so it has to be skipped for "near" to be the first hit.
  auto* self = box("self", {0, 0, 0}, false, false);
  box("near", {0, 0, -4}, false, false);
  box("far", {0, 0, -8}, false, false);
  auto* sphere = e.createObject("ball");
  sphere->transform().setPosition({3, 0, 0});
  sphere->addComponent<pc::SphereCollider>()->radius = 1;
  step();
  pc::RaycastHit hit;
  ASSERT_TRUE(e.physics().raycast({0, 0, 0}, {0, 0, -1}, hit, 10));
  EXPECT_EQ(hit.gameObject()->name(), "near");
  // Centre at 4 minus half-extent 0.5 gives 3.5, which is also why a length of 3.0 finds nothing.
  EXPECT_NEAR(hit.distance, 3.5f, 1e-4);
  EXPECT_FALSE(e.physics().raycast({0, 0, 0}, {0, 0, -1}, hit, 3.0f)) << "too short";
  ASSERT_TRUE(e.physics().raycast({0, 0, 0}, {1, 0, 0}, hit, 10));
  EXPECT_EQ(hit.gameObject()->name(), "ball");
  EXPECT_NEAR(hit.distance, 2.0f, 1e-4);
  EXPECT_FALSE(e.physics().raycast({0, 0, 0}, {0, 1, 0}, hit, 10));
  (void)self;
}

TEST_F(PhysicsTest, ContactsFollowBodiesAddedLaterAndReparenting) {
  auto* trig = box("trigger", {0, 0, 0}, true, false);
  auto* solid = box("solid", {0.3f, 0, 0}, false, false);
  step(2);
  EXPECT_TRUE(counter(trig)->hits.empty()) << "two static colliders";
  // Unrelated bodies coming and going elsewhere do not hide this one's new body.
  box("elsewhere", {50, 0, 0}, false, true);
  // The overlap is two steps old by now; gaining a body must make the pair eligible although
  // neither collider moved.
  solid->addComponent<pc::Rigidbody>();
  step();
  EXPECT_EQ(counter(trig)->hits, (std::vector<std::string>{"solid"}));

  // A static collider moved under a body's object moves with that body from then on.
  auto* carrier = box("carrier", {20, 0, 0}, false, true);
  auto* rider = box("rider", {0, 0, 30}, false, false);
  auto* gate = box("gate", {0, 0, 30.3f}, true, false);
  step();
  EXPECT_TRUE(counter(gate)->hits.empty());
  // The flag has to keep the rider's world position: it stays at z = 30, within 0.3 of the gate.
  // Taken as a local offset, it would land at x = 20 and miss.
  rider->transform().setParent(&carrier->transform(), true);
  step();
  EXPECT_EQ(counter(gate)->hits, (std::vector<std::string>{"rider"}));
}

TEST_F(PhysicsTest, RayWhollyOutsideTheGridMisses) {
  box("inside", {0, 0, 0}, false, false);
  step();
  pc::RaycastHit hit;
  EXPECT_FALSE(e.physics().raycast({500, 0, 0}, {-1, 0, 0}, hit, 14));
  EXPECT_FALSE(e.physics().raycast({0, 0, 500}, {0, 0, 1}, hit, 14));
  EXPECT_FALSE(e.physics().raycast({-500, 0, -500}, {1, 0, 0}, hit, 14));
  // A control from outside the box: its face at 0.5 is 9.5 away, inside the length of 14.
  ASSERT_TRUE(e.physics().raycast({10, 0, 0}, {-1, 0, 0}, hit, 14));
  EXPECT_EQ(hit.gameObject()->name(), "inside");
}

TEST_F(PhysicsTest, RayFindsCollidersCreatedSinceTheLastStep) {
  step();
  box("late", {0, 0, -3}, false, false);
  pc::RaycastHit hit;
  ASSERT_TRUE(e.physics().raycast({0, 0, 0}, {0, 0, -1}, hit, 10));
  EXPECT_EQ(hit.gameObject()->name(), "late");
}

// The same for rays straight along x (a walk of their own): the nearer of what the grids hold
// and what was created since wins, either way round, and a created one alone is found.
TEST_F(PhysicsTest, RayAlongXWeighsCollidersCreatedSinceTheLastStepAgainstTheGrids) {
  // The step below puts these two into the grids; the three made after it are known only as
  // created since.
  box("held ahead", {6, 0, 0}, false, false);
  box("held near", {-2, 0, 0}, false, false);
  step();
  box("late near", {3, 0, 0}, false, false);
  box("late beyond", {-5, 0, 0}, false, false);
  box("late alone", {0, 0, 4}, false, false);
  struct Case {
    pc::Vec3 origin, dir;
    const char* want;
    float distance;
  };
  // Near faces decide: 3 - 0.5 = 2.5 beats 5.5 on the first ray, and 1.5 beats 4.5 on the second.
  // The second direction has length 2, yet the distance stays in world units. The third runs at z
  // = 4, where only one box lies: from -10 to -0.5 is 9.5.
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, "late near", 2.5f},
      {{0, 0, 0}, {-2, 0, 0}, "held near", 1.5f},
      {{-10, 0, 4}, {1, 0, 0}, "late alone", 9.5f},
  };
  for (const Case& c : cases) {
    pc::RaycastHit hit;
    ASSERT_TRUE(e.physics().raycast(c.origin, c.dir, hit, 20)) << c.want;
    EXPECT_EQ(hit.gameObject()->name(), c.want);
    EXPECT_EQ(hit.distance, c.distance) << c.want;
    EXPECT_EQ(hit.point.x, c.origin.x + (c.dir.x > 0 ? 1.f : -1.f) * c.distance) << c.want;
  }
}

// A collider taken out of the world (switched off, its object or a parent deactivated, its
// object or itself destroyed) stops ray hits at once, before the next physics step, and stays
// out after it; one switched back on is hit again from the next step.
TEST_F(PhysicsTest, RayMissesAColliderTakenOutOfTheWorld) {
  enum class Out { Disabled, Deactivated, ParentDeactivated, Destroyed, DestroyedNow, ComponentDestroyed };
  struct Case {
    const char* name;
    Out how;
    bool comesBack;
  };
  const Case cases[] = {
      {"collider disabled", Out::Disabled, true},
      {"object deactivated", Out::Deactivated, true},
      {"parent deactivated", Out::ParentDeactivated, true},
      {"object destroyed, removal pending", Out::Destroyed, false},
      {"object destroyed and removed", Out::DestroyedNow, false},
      {"collider destroyed", Out::ComponentDestroyed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Engine w;
    auto make = [&w](const std::string& name, pc::Vec3 pos, pc::Transform* parent) {
      auto* g = w.createObject(name, parent);
      g->transform().setPosition(pos);
      g->addComponent<pc::BoxCollider>();
      return g;
    };
    auto* holder = w.createObject("holder");
    auto* front = make("front", {0, 0, -3}, &holder->transform());
    make("behind", {0, 0, -6}, nullptr);
    w.physics().step(0.02f);
    // With "front" gone the ray must go on to "behind", which tells a missing collider from a ray
    // that fails altogether.
    auto firstHit = [&w]() -> std::string {
      pc::RaycastHit hit;
      if (!w.physics().raycast({0, 0, 0}, {0, 0, -1}, hit, 20)) return "nothing";
      return hit.gameObject()->name();
    };
    ASSERT_EQ(firstHit(), "front");
    auto* col = front->getComponent<pc::BoxCollider>();
    switch (c.how) {
      case Out::Disabled: col->setEnabled(false); break;
      case Out::Deactivated: front->setActive(false); break;
      case Out::ParentDeactivated: holder->setActive(false); break;
      case Out::Destroyed: w.destroy(front); break;
      case Out::DestroyedNow:
        w.destroy(front);
        w.frame(0);  // removals run, no physics step
        break;
      case Out::ComponentDestroyed:
        w.destroy(col);
        w.frame(0);
        break;
    }
    EXPECT_EQ(firstHit(), "behind") << "before the next step";
    w.physics().step(0.02f);
    EXPECT_EQ(firstHit(), "behind") << "after the next step";
    // Must leave before the lines below: in the destroyed cases front or col may no longer exist.
    if (!c.comesBack) continue;
    col->setEnabled(true);
    front->setActive(true);
    holder->setActive(true);
    EXPECT_EQ(firstHit(), "behind") << "back only from the next step";
    w.physics().step(0.02f);
    EXPECT_EQ(firstHit(), "front");
  }
}

// A contact partner removed between steps is forgotten: nothing is reported for it, and the
// pair memory of the survivor does not keep a new partner from being reported.
TEST_F(PhysicsTest, RemovedPartnerIsForgottenByTheSurvivor) {
  auto* car = box("car", {0, 0, 0}, true, true);
  auto* first = box("first", {0.2f, 0, 0}, false, false);
  step();
  ASSERT_EQ(counter(car)->hits, (std::vector<std::string>{"first"}));
  // The removal goes through before the second box takes the very same place, so only a leftover
  // memory of the first could suppress the new report.
  e.destroy(first);
  step();
  box("second", {0.2f, 0, 0}, false, false);
  step();
  EXPECT_EQ(counter(car)->hits, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(e.physics().contactCount(), 1u);
}

TEST_F(PhysicsTest, GravityMovesNonKinematicBodies) {
  auto* g = e.createObject("falling");
  auto* rb = g->addComponent<pc::Rigidbody>();
  rb->isKinematic = false;
  rb->useGravity = true;
  step(50);  // one second
  // Free fall over 1 s is 0.5 * 9.81 = 4.905 down. Stepping at 0.02 s can be off by about 0.1
  // (half of 9.81 * 0.02), which the tolerance of 0.2 covers.
  EXPECT_NEAR(g->transform().position().y, -0.5f * 9.81f, 0.2f);
}

}  // namespace
