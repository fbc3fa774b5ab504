// Name labels turn to the race camera while something draws the scene.
#include <gtest/gtest.h>

#include "game/race/lookat.h"

namespace game::test {
namespace {

struct LookatTest : ::testing::Test {
  pc::Engine e;
  pc::GameObject* camera = nullptr;
  pc::GameObject* label = nullptr;
  void SetUp() override {
    camera = e.createObject("Camera");
    camera->setTag(GameTags::camera);
    camera->transform().setPosition({0, 5, 10});
    auto* chicken = e.createObject("Chicken");
    chicken->transform().setPosition({3, 0, 0});
    label = e.createObject("NameHolder", &chicken->transform());
    label->transform().setLocalPosition({0, 2, 0});
    label->addComponent<Lookat>();
  }
  // How far the label's forward is from pointing at the camera (0 = straight at it).
  float offAxis() {
    pc::Vec3 to = (camera->transform().position() - label->transform().position()).normalized();
    return pc::distance(label->transform().forward(), to);
  }
};

TEST_F(LookatTest, FacesTheCameraWhileTheSceneIsDrawnAndFollowsEitherMoving) {
  e.renderHook = [] {};
  e.frame(1.0f / 60.0f);
  EXPECT_LT(offAxis(), 1e-4f);
  camera->transform().setPosition({-8, 3, -4});
  e.frame(1.0f / 60.0f);
  EXPECT_LT(offAxis(), 1e-4f);
  label->transform().parent()->setLocalPosition({0, 0, -20});
  e.frame(1.0f / 60.0f);
  EXPECT_LT(offAxis(), 1e-4f);
}

TEST_F(LookatTest, StaysAsItIsWhenNothingDrawsAndTurnsOnceDrawingStarts) {
  for (int i = 0; i < 3; ++i) e.frame(1.0f / 60.0f);
  EXPECT_EQ(label->transform().localRotation(), pc::Quat{});
  e.renderHook = [] {};
  e.frame(1.0f / 60.0f);
  EXPECT_LT(offAxis(), 1e-4f);
}

// Many labels, left as they are while nothing draws, all turn in the frame drawing starts,
// also after the first of them (the one watching for it) was switched off; one switched off
// meanwhile turns once it is switched on again.
TEST_F(LookatTest, EveryLabelTurnsInTheFrameDrawingStartsWhicheverWasSwitchedOff) {
  std::vector<pc::GameObject*> labels{label};
  for (int i = 1; i < 6; ++i) {
    auto* chicken = e.createObject("Chicken");
    chicken->transform().setPosition({3.f * static_cast<float>(i), 0, -2.f * static_cast<float>(i)});
    auto* l = e.createObject("NameHolder", &chicken->transform());
    l->transform().setLocalPosition({0, 2, 0});
    l->addComponent<Lookat>();
    labels.push_back(l);
  }
  auto offAxisOf = [&](pc::GameObject* l) {
    pc::Vec3 to = (camera->transform().position() - l->transform().position()).normalized();
    return pc::distance(l->transform().forward(), to);
  };
  for (int i = 0; i < 3; ++i) e.frame(1.0f / 60.0f);
  labels[0]->setActive(false);  // the first one called
  labels[3]->setActive(false);
  for (int i = 0; i < 3; ++i) e.frame(1.0f / 60.0f);
  for (auto* l : labels) EXPECT_EQ(l->transform().localRotation(), pc::Quat{});
  e.renderHook = [] {};
  e.frame(1.0f / 60.0f);
  for (size_t i = 0; i < labels.size(); ++i)
    if (i != 0 && i != 3) { EXPECT_LT(offAxisOf(labels[i]), 1e-4f) << i; }
  labels[3]->setActive(true);
  e.frame(1.0f / 60.0f);
  EXPECT_LT(offAxisOf(labels[3]), 1e-4f);
  EXPECT_EQ(labels[0]->transform().localRotation(), pc::Quat{});  // still off
}

}  // namespace
}  // namespace game::test
