// World positions, rotations and scales stay right through every kind of change up the chain
// of parents (the transform keeps the last ones it worked out while nothing above it changed).
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"

namespace {

// Applies a list of changes to a root, mid, leaf chain and after each one compares the leaf's
// world values with ones rebuilt from the parents. Nothing is reset in between: a change acts on
// whatever the earlier ones left.
TEST(TransformTest, WorldPositionFollowsEveryChangeUpTheChain) {
  pc::Engine e;
  auto* root = e.createObject("root");
  auto* mid = e.createObject("mid", &root->transform());
  auto* leaf = e.createObject("leaf", &mid->transform());
  auto* other = e.createObject("other");
  // Far from the root, so a leaf still placed by its former parent is plainly off.
  other->transform().setPosition({100, 0, 0});
  leaf->transform().setLocalPosition({1, 2, 3});
  // The leaf has a parent after every change below; `expected` relies on that, since it uses
  // parent() without a null check.
  pc::Transform& t = leaf->transform();
  // Worked out afresh from the parents, without any remembered value.
  auto expected = [&t] { return t.parent()->transformPoint(t.localPosition()); };
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"root moved",
       [&] {
         root->transform().setPosition({5, 0, 0});
       }},
      {"root turned", [&] { root->transform().setLocalRotation(pc::Quat::euler(0, 90, 0)); }},
      {"root scaled",
       [&] {
         root->transform().setLocalScale({2, 2, 2});
       }},
      {"mid moved locally",
       [&] {
         mid->transform().setLocalPosition({0, 1, 0});
       }},
      {"mid turned about its axes",
       [&] {
         mid->transform().rotate({0, 0, 30});
       }},
      {"mid turned in world space",
       [&] {
         // Root is already turned by 90 degrees here, so the world axes differ from mid's own and
         // the two kinds of turn cannot stand in for each other.
         mid->transform().rotate({10, 0, 0}, pc::Transform::Space::World);
       }},
      {"mid given euler angles",
       [&] {
         mid->transform().setLocalEulerAngles({0, 45, 0});
       }},
      {"mid scaled", [&] { mid->transform().setLocalScale({1, 3, 0.5f}); }},
      {"mid turned outright", [&] { mid->transform().setLocalRotation(pc::Quat::euler(20, 0, 5)); }},
      {"leaf moved",
       [&] {
         t.setLocalPosition({-1, 0, 4});
       }},
      {"leaf turned", [&] { t.rotate({0, 15, 0}); }},
      {"leaf scaled", [&] { t.setLocalScale({2, 1, 1}); }},
      {"leaf under another parent, keeping its local placement", [&] { t.setParent(&other->transform(), false); }},
      {"leaf back under mid, keeping its local placement", [&] { t.setParent(&mid->transform(), false); }},
      {"mid moved under another parent", [&] { mid->transform().setParent(&other->transform(), false); }},
      {"other moved",
       [&] {
         // Mid hangs under other at this point, so the move has to reach the leaf from two levels
         // up. The next change puts mid back under root, which the following pass needs for root's
         // changes to reach the leaf.
         other->transform().setPosition({0, 0, 50});
       }},
      {"mid back under root, keeping its place", [&] { mid->transform().setParent(&root->transform(), true); }},
      {"leaf placed in world space",
       [&] {
         // The checks compare with the local position this yields, carried back through the
         // parents, not with {7, 7, 7} itself. PlacingInWorldSpaceUnderAChainLandsOnThePoint tests
         // the landing.
         t.setPosition({7, 7, 7});
       }},
  };
  // The world rotation, worked out afresh.
  auto expectedRotation = [&t] {
    pc::Quat q = t.localRotation();
    // Quaternion products do not commute, so each parent is multiplied on from the left: leaf
    // under mid under root gives root * (mid * leaf).
    for (pc::Transform* p = t.parent(); p; p = p->parent()) q = p->localRotation() * q;
    return q;
  };
  // What is asked before each change, so each remembered value meets every change.
  const std::function<void()> asks[] = {
      [&] { (void)t.position(); },
      [&] {
        pc::Vec3 p, s;
        pc::Quat q;
        t.worldPose(p, q, s);
      },
      [&] {
        (void)t.position();
        pc::Vec3 p, s;
        pc::Quat q;
        t.worldPose(p, q, s);
        // Adds to the current value instead of setting a fixed one, so the leaf really moves each
        // time and the pose asked for just before is out of date.
        t.setLocalPosition(t.localPosition() + pc::Vec3{0.5f, 0, 0});
        (void)t.position();  // the position is newer than the remembered pose now
      },
  };
  // Three ways of asking times eighteen changes gives 54 steps, each checked twice.
  for (const auto& ask : asks)
    for (const Change& c : changes) {
      SCOPED_TRACE(c.name);
      ask();
      c.apply();
      // The second round reads again with nothing changed in between, so a value that was returned
      // correctly but remembered wrongly shows up there.
      for (int twice = 0; twice < 2; ++twice) {
        pc::Vec3 p, s;
        pc::Quat q;
        t.worldPose(p, q, s);
        EXPECT_EQ(p, expected());
        EXPECT_EQ(q, expectedRotation());
        EXPECT_EQ(s, t.lossyScale());
        EXPECT_EQ(t.position(), expected());
        EXPECT_EQ(t.rotation(), expectedRotation());
      }
    }
}

// A child moved between two parents that have each changed as often (one turned, one scaled)
// takes its new parent's turn and scale at once.
TEST(TransformTest, AChildUnderAnotherParentTakesItsTurnAndScale) {
  pc::Engine e;
  auto* turned = e.createObject("turned");
  auto* scaled = e.createObject("scaled");
  turned->transform().setLocalRotation(pc::Quat::euler(0, 90, 0));
  scaled->transform().setLocalScale({2, 3, 4});
  auto* leaf = e.createObject("leaf", &turned->transform());
  leaf->transform().setLocalPosition({1, 1, 1});
  // The leaf already hangs under turned, so the first round changes no parent. The other two are
  // real switches, there and back.
  for (pc::GameObject* parent : {turned, scaled, turned}) {
    // Passing false keeps the local placement, so the world values have to change with the parent.
    // Under scaled, the local {1, 1, 1} must come out at {2, 3, 4}.
    leaf->transform().setParent(&parent->transform(), false);
    pc::Vec3 p, s;
    pc::Quat q;
    leaf->transform().worldPose(p, q, s);
    const pc::Transform& pt = parent->transform();
    EXPECT_EQ(p, pt.transformPoint(leaf->transform().localPosition())) << parent->name();
    // Both parents are roots, so their local rotation and scale are also their world ones and a
    // single product is enough.
    EXPECT_EQ(q, pt.localRotation() * leaf->transform().localRotation()) << parent->name();
    EXPECT_EQ(s, pc::scale(leaf->transform().localScale(), pt.localScale())) << parent->name();
  }
}

TEST(TransformTest, PlacingInWorldSpaceUnderAChainLandsOnThePoint) {
  pc::Engine e;
  auto* a = e.createObject("a");
  a->transform().setPosition({3, -2, 8});
  a->transform().setLocalRotation(pc::Quat::euler(0, 30, 0));
  // With an uneven scale, turning and scaling give different results in a different order, so the
  // way back from world space must undo the steps exactly in reverse.
  a->transform().setLocalScale({2, 1, 0.5f});
  auto* b = e.createObject("b", &a->transform());
  b->transform().setLocalPosition({1, 1, 1});
  b->transform().setLocalRotation(pc::Quat::euler(20, 0, 45));
  auto* c = e.createObject("c", &b->transform());
  for (pc::Vec3 target : {pc::Vec3{0, 0, 0}, pc::Vec3{10, -4, 2}, pc::Vec3{-7, 3, -30}}) {
    c->transform().setPosition(target);
    // The target goes into local space and out again through two parents in float arithmetic,
    // hence a tolerance and not equality.
    EXPECT_LT(pc::distance(c->transform().position(), target), 1e-4f);
    EXPECT_LT(pc::distance(b->transform().inverseTransformPoint(b->transform().transformPoint({2, 3, 4})),
                           pc::Vec3{2, 3, 4}),
              1e-4f);
  }
}

}  // namespace
