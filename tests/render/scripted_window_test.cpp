// Scripts drive the same input path with a window as without one: under Xvfb (started here
// when no display is set) a scripted hold walks the chicken although the SDL platform reports
// its idle mouse every frame, a scripted press at a place presses the button there, and the
// run can be screenshotted as it plays and goes on after the picture.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "game/automation/script.h"
#include "game/automation/script_runner.h"
#include "game/race/game_play.h"
#include "game/race/player.h"
#include "platform/platform.h"
#include "platform/sdl/xvfb.h"
#include "race_driver.h"

namespace {

class ScriptedWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = std::make_unique<pc::sdl::VirtualDisplay>(); }
  static void TearDownTestSuite() { display_.reset(); }
  static std::unique_ptr<pc::sdl::VirtualDisplay> display_;

  void SetUp() override {
    ASSERT_TRUE(display_->ok()) << display_->error();
    engine.log().setLevel(pc::LogLevel::Off);
    render::test::buildRace(engine, {20, 5, 0, 0});
  }
  void TearDown() override {
    if (platform) platform->close(engine);
  }
  void open(const std::string& screenshot = "", int frames = 0) {
    platform = pc::makeSdlPlatform();
    pc::PlatformOptions o;
    o.width = 640;
    o.height = 360;
    o.vsync = false;
    o.screenshotPath = screenshot;
    o.screenshotFrames = frames;
    std::string error;
    ASSERT_TRUE(platform->open(engine, o, error)) << error;
  }
  int run(const std::string& text) {
    game::ParsedScript s = game::parseScript(text);
    EXPECT_TRUE(s.errors.empty());
    game::ScriptRunner::Config c;
    c.step = [this] {
      if (!platform->frame(engine)) ++stops;
    };
    c.output = [this](const std::string& l) { lines.push_back(l); };
    game::ScriptRunner runner(engine, c);
    return runner.run(s);
  }
  game::Player& player() { return *game::GamePlay::instance->selectedPlayer(); }

  pc::Engine engine;
  std::unique_ptr<pc::Platform> platform;
  std::vector<std::string> lines;
  int stops = 0;  // frames after which the platform asked to stop (the screenshot's)
};
std::unique_ptr<pc::sdl::VirtualDisplay> ScriptedWindowTest::display_;

TEST_F(ScriptedWindowTest, AScriptedHoldWalksTheChickenWithAWindowOpen) {
  open();
  ASSERT_EQ(run("wait 0.5\n"), 0);
  const float before = player().distanceFromSpawnPoint();
  bool heldWhileHolding = false;
  // Held across the window's frames: the platform's own pointer report does not let go.
  ASSERT_EQ(run("press\nwait 0.5\n"), 0);
  heldWhileHolding = engine.input().pointerHeld() && player().isMoving;
  ASSERT_EQ(run("release\nwait 0.1\n"), 0);
  EXPECT_TRUE(heldWhileHolding);
  EXPECT_GT(player().distanceFromSpawnPoint(), before + 0.01f);  // frames take wall-clock time here
  EXPECT_FALSE(engine.input().pointerHeld());
  EXPECT_EQ(stops, 0);
}

TEST_F(ScriptedWindowTest, AScriptedPressAtAPlacePressesTheButtonThereWithAWindowOpen) {
  open();
  // A button of the test's own in the bottom-left quarter of the screen, over the race.
  auto* canvasObj = engine.createObject("TestCanvas");
  auto* canvas = canvasObj->addComponent<pc::Canvas>();
  canvas->referenceResolution = {640, 360};
  canvas->sortingOrder = 100;
  auto* obj = engine.createObject("TestButton", &canvasObj->transform());
  auto* r = obj->addComponent<pc::UiRect>();
  r->anchorMin = r->anchorMax = {0, 0};
  r->anchoredPosition = {100, 80};
  r->sizeDelta = {120, 60};
  obj->addComponent<pc::Image>();
  int clicks = 0;
  obj->addComponent<pc::Button>()->addListener([&] { ++clicks; });
  ASSERT_EQ(run("wait 0.2\n"), 0);
  pc::UiBox box;
  ASSERT_TRUE(pc::screenBox(engine, *obj, engine.app().screenWidth, engine.app().screenHeight, box));
  const std::string at = std::to_string(box.centre().x) + " " + std::to_string(box.centre().y);
  ASSERT_EQ(run("press " + at + "\nwait 0.1\nrelease\nwait 0.1\nclick TestButton\nwait 0.1\n"), 0);
  EXPECT_EQ(clicks, 2);
  for (const std::string& l : lines) EXPECT_EQ(l.find("refused"), std::string::npos) << l;
}

TEST_F(ScriptedWindowTest, AScriptedRunCanBeScreenshottedAsItPlays) {
  const std::string shot = (std::filesystem::temp_directory_path() / "pc_scripted_run.png").string();
  std::filesystem::remove(shot);
  open(shot, 60);
  // The picture is the 60th frame, part way through the hold; the script then plays on.
  const uint64_t start = engine.time().frameCount();
  ASSERT_EQ(run("wait 0.5\nhold 1.5\nwait 0.5\n"), 0);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(engine.time().frameCount() - start, 150u);
  int w = 0, h = 0, n = 0;
  uint8_t* data = stbi_load(shot.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr) << shot;
  stbi_image_free(data);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  EXPECT_GT(player().distanceFromSpawnPoint(), 1.f) << "the chicken walked through the hold";
}

}  // namespace
