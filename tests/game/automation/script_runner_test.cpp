// Scripts reach the menu the way a player's taps do: through the engine's UI router, at the
// centre of a button's box on screen, refused where a player could not press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui_layout.h"
#include "engine/ui_router.h"
#include "game/automation/script.h"
#include "game/automation/script_runner.h"
#include "game/scenes/bootstrap.h"
#include "game/shell/object_lookup.h"

namespace game::test {
namespace {

class ScriptOnTheMenu : public ::testing::Test {
 protected:
  pc::Engine engine;
  std::vector<std::string> lines;
  void SetUp() override {
    engine.log().setLevel(pc::LogLevel::Off);
    engine.app().screenWidth = 1280;
    engine.app().screenHeight = 720;
    engine.profile().setString("PlayerName", "Henny");  // no name pop-up on the way in
    startGame(engine, 0);
    for (int i = 0; i < 30; ++i) engine.frame(1 / 60.f);
  }
  // Runs the script; the number of failed expectations.
  int run(const std::string& text) {
    ParsedScript s = parseScript(text);
    EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors[0]);
    ScriptRunner::Config c;
    c.step = [this] { engine.frame(1 / 60.f); };
    c.output = [this](const std::string& l) { lines.push_back(l); };
    ScriptRunner runner(engine, c);
    return runner.run(s);
  }
  bool printed(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  pc::Vec2 centreOf(const std::string& name) {
    pc::GameObject* g = findObject(engine, name, true);
    pc::UiBox b;
    EXPECT_TRUE(g && pc::screenBox(engine, *g, 1280, 720, b)) << name;
    return b.centre();
  }
  static std::string at(pc::Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
};

TEST_F(ScriptOnTheMenu, AButtonUnderAPopupRefusesTheClickWithItsMessage) {
  EXPECT_EQ(run("click SettingsButton\nwait 0.5\nexpect menuPopups = SettingsUI\nclick StoreButton\nwait 0.5\n"
                "expect menuPopups = SettingsUI\n"),
            0);
  EXPECT_TRUE(printed(R"("line":4,"refused":"StoreButton","error":"button 'StoreButton' is covered by 'SettingsUI'")"))
      << lines.back();
}

TEST_F(ScriptOnTheMenu, AClickLandsThroughTheRouterAtTheWidgetsCentre) {
  const pc::Vec2 store = centreOf("StoreButton");
  EXPECT_EQ(run("click StoreButton\nwait 0.1\nexpect menuPopups = StoreUI\n"), 0);
  // The script's pointer went down and up there, and the game's pointer sits there.
  auto& router = pc::UiRouter::of(engine);
  EXPECT_FALSE(router.held(pc::UiRouter::Source::Script));
  EXPECT_FLOAT_EQ(router.position(pc::UiRouter::Source::Script).x, store.x);
  EXPECT_FLOAT_EQ(router.position(pc::UiRouter::Source::Script).y, store.y);
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().x, store.x);
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().y, store.y);
}

TEST_F(ScriptOnTheMenu, PressAtAPlaceHitsWhatIsThere) {
  const pc::Vec2 settings = centreOf("SettingsButton");
  // Nothing pressable in the lower-left corner: the press and release open nothing.
  EXPECT_EQ(run("press 2 2\nrelease\nwait 0.5\nexpect menuPopups = none\n"
                "press " +
                at(settings) + "\nwait 0.1\nrelease\nwait 0.5\nexpect menuPopups = SettingsUI\n"),
            0);
  // The pop-up's close button, then a press past the screen's edge, which is refused.
  const pc::Vec2 home = centreOf("SettingsHomeButton");
  EXPECT_EQ(run("press " + at(home) + "\nrelease\nwait 0.5\nexpect menuPopups = none\npress 5000 10\n"), 0);
  EXPECT_TRUE(printed(R"("refused":"press","error":"press 5000 10 is off the 1280 x 720 screen")")) << lines.back();
  EXPECT_FALSE(engine.input().pointerHeld());
}

TEST_F(ScriptOnTheMenu, PressTakesNoArgumentOrAPlace) {
  for (const char* bad : {"press 1", "press a b", "press 1 2 3", "press -4 5"}) {
    ParsedScript s = parseScript(bad);
    ASSERT_EQ(s.errors.size(), 1u) << bad;
    EXPECT_EQ(s.errors[0], "line 1: press takes no argument, or X Y in pixels") << bad;
  }
  ParsedScript ok = parseScript("press 10.5 20\npress\n");
  ASSERT_TRUE(ok.errors.empty());
  ASSERT_EQ(ok.actions.size(), 2u);
  EXPECT_TRUE(ok.actions[0].at);
  EXPECT_FLOAT_EQ(ok.actions[0].x, 10.5f);
  EXPECT_FLOAT_EQ(ok.actions[0].y, 20.f);
  EXPECT_FALSE(ok.actions[1].at);
}

}  // namespace
}  // namespace game::test
