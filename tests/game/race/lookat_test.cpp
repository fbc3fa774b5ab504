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

}  // namespace
}  // namespace game::test
