// World positions stay right through every kind of change up the chain of parents (the
// transform keeps the last one it worked out while nothing above it changed).
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

TEST(TransformTest, WorldPositionFollowsEveryChangeUpTheChain) {
  pc::Engine e;
  auto* root = e.createObject("root");
  auto* mid = e.createObject("mid", &root->transform());
  auto* leaf = e.createObject("leaf", &mid->transform());
  auto* other = e.createObject("other");
  other->transform().setPosition({100, 0, 0});
  leaf->transform().setLocalPosition({1, 2, 3});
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
         mid->transform().rotate({10, 0, 0}, pc::Transform::Space::World);
       }},
      {"mid given euler angles",
       [&] {
         mid->transform().setLocalEulerAngles({0, 45, 0});
       }},
      {"leaf moved",
       [&] {
         t.setLocalPosition({-1, 0, 4});
       }},
      {"mid moved under another parent", [&] { mid->transform().setParent(&other->transform(), false); }},
      {"other moved",
       [&] {
         other->transform().setPosition({0, 0, 50});
       }},
      {"mid back under root, keeping its place", [&] { mid->transform().setParent(&root->transform(), true); }},
      {"leaf placed in world space",
       [&] {
         t.setPosition({7, 7, 7});
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    (void)t.position();  // remembered before the change
    c.apply();
    EXPECT_EQ(t.position(), expected());
    EXPECT_EQ(t.position(), expected()) << "asked twice";
  }
}

}  // namespace
