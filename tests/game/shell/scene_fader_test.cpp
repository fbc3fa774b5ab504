/*
 * Times the screen fade that opens a scene and the one that leads to the next, and checks which
 * fader holds the shared instance when there are several. Tests step frames of 1/60 s and read the
 * image's alpha, where 1 is black and 0 is clear.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/scene_fader.h"

namespace {

using game::SceneFader;

struct SceneFaderTest : ::testing::Test {
  pc::Engine e;
  // Read by the scene builder, so it must be set before the load.
  int extraFaders = 0;
  void SetUp() override {
    e.registerScene(0, "a", [this](pc::Engine& en) {
      game::buildSceneFader(en, pc::Color::black(), 1.5f);
      for (int i = 0; i < extraFaders; ++i) game::buildSceneFader(en, pc::Color::black(), 1.5f);
    });
    e.registerScene(1, "b", [](pc::Engine& en) { en.createObject("b-marker"); });
  }
  float alpha() { return SceneFader::instance->FadeImg->color.a; }
  void frame() { e.frame(1 / 60.f); }
};

// Speed 1.5 closes 1.5 / 60 = 0.025 of the gap each frame, so alpha is about 0.975^n and nears
// 0.05 at n = 118. The 1000-frame cap ends the loop if the fade never does.
TEST_F(SceneFaderTest, FadeInTakesAbout118FramesThenHidesTheImage) {
  e.loadSceneNow(0);
  int frames = 0;
  while (SceneFader::instance->sceneStarting && frames < 1000) {
    frame();
    ++frames;
  }
  EXPECT_GE(frames, 116);
  EXPECT_LE(frames, 121);
  EXPECT_EQ(SceneFader::instance->FadeImg->color, pc::Color::clear());
  EXPECT_FALSE(SceneFader::instance->FadeImg->enabled());
}

TEST_F(SceneFaderTest, EndSceneMidFadeReversesFromTheCurrentColour) {
  e.loadSceneNow(0);
  for (int i = 0; i < 30; ++i) frame();
  float mid = alpha();
  ASSERT_GT(mid, 0.3f);
  ASSERT_LT(mid, 0.7f);
  SceneFader::instance->EndScene(1);
  frame();
  EXPECT_GT(alpha(), mid) << "the colour now moves toward black";
  // Counts the frame already run after EndScene.
  int frames = 1;
  while (e.activeSceneIndex() == 0 && frames < 1000) {
    frame();
    ++frames;
  }
  EXPECT_EQ(e.activeSceneIndex(), 1);
  // From about 0.47 to 0.95 closes 2.5 % of the gap a frame: ~90 frames.
  EXPECT_GT(frames, 80);
  EXPECT_LT(frames, 100);
}

TEST_F(SceneFaderTest, ASecondFaderRemovesItself) {
  extraFaders = 1;
  e.loadSceneNow(0);
  SceneFader* first = SceneFader::instance;
  frame();
  EXPECT_EQ(SceneFader::instance, first);
  EXPECT_EQ(e.findObjectsOfType<SceneFader>().size(), 1u);
}

// Scene c brings its own fader, which must become the instance and begin its own fade-in.
TEST_F(SceneFaderTest, TheNextScenesFaderTakesOver) {
  e.registerScene(2, "c", [](pc::Engine& en) { game::buildSceneFader(en); });
  e.loadSceneNow(0);
  SceneFader* first = SceneFader::instance;
  first->EndScene(2);
  for (int i = 0; i < 400 && e.activeSceneIndex() == 0; ++i) frame();
  ASSERT_EQ(e.activeSceneIndex(), 2);
  EXPECT_NE(SceneFader::instance, nullptr);
  EXPECT_TRUE(SceneFader::instance->sceneStarting);
}

}  // namespace
