// The UI router: press and release on the same button clicks it; input fields take focus,
// text, backspace and the end of editing; a tap on a named widget lands at the centre of its
// box on screen or is refused with the reason; the pointer sources merge into one pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_router.h"
#include "tests/engine/ui_canvas_fixture.h"

namespace {

using Source = pc::UiRouter::Source;

class UiRouterFixture : public pc::test::UiCanvasFixture {
 protected:
  void frame() { engine.frame(1.f / 60.f); }
};

TEST_F(UiRouterFixture, PressAndReleaseOnTheSameButtonClicksItOnce) {
  auto* b = widget<pc::Button>("Play", {0, 0});
  int clicks = 0;
  b->addListener([&] { ++clicks; });
  ui->pointerDown(engine, Source::Device, {640, 360});
  EXPECT_TRUE(b->pressedLook);
  EXPECT_EQ(clicks, 0) << "a press alone clicks nothing";
  ui->pointerUp(engine, Source::Device, {650, 365});
  EXPECT_FALSE(b->pressedLook);
  EXPECT_EQ(clicks, 1);

  // Sliding off before letting go cancels the click; so does the button going away.
  ui->pointerDown(engine, Source::Device, {640, 360});
  ui->pointerUp(engine, Source::Device, {100, 100});
  EXPECT_EQ(clicks, 1);
  ui->pointerDown(engine, Source::Device, {640, 360});
  b->gameObject()->setActive(false);
  ui->pointerUp(engine, Source::Device, {640, 360});
  frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiRouterFixture, AFocusedFieldTakesTextBackspacesWholeCharactersAndEndsOnEnterOrAClickElsewhere) {
  auto* f = widget<pc::InputField>("Name", {0, 200});
  std::vector<std::string> ended;
  f->onEndEdit.push_back([&](const std::string& t) { ended.push_back(t); });
  ui->typed(engine, "ignored");  // nothing focused yet
  EXPECT_EQ(f->text(), "");
  ui->pointerDown(engine, Source::Device, {640, 560});
  EXPECT_TRUE(f->focused);
  EXPECT_TRUE(ui->editing(engine));
  ui->typed(engine, "Zo");
  ui->typed(engine, "\xc3\xab");  // ë
  ui->backspace(engine);
  EXPECT_EQ(f->text(), "Zo");
  ui->typed(engine, "e");
  ui->submit(engine);
  EXPECT_FALSE(f->focused);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0], "Zoe");

  ui->pointerDown(engine, Source::Device, {640, 560});
  ui->typed(engine, "!");
  ui->pointerDown(engine, Source::Device, {10, 10});  // a click outside ends the editing
  EXPECT_FALSE(f->focused);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[1], "Zoe!");
}

TEST_F(UiRouterFixture, AClickLandsAtTheCentreOfTheWidgetsBoxOnScreen) {
  // A button in the top-right corner, on a panel off the centre.
  auto* panel = widget<pc::Image>("Panel", {300, 100}, {400, 300});
  auto* b = widget<pc::Button>("Corner", {100, 80}, {120, 60}, &panel->gameObject()->transform());
  std::vector<pc::Vec2> pointerAtClick;
  b->addListener([&] { pointerAtClick.push_back(engine.input().pointerPosition()); });
  std::string error;
  ASSERT_TRUE(ui->click(engine, *b->gameObject(), error)) << error;
  ASSERT_EQ(pointerAtClick.size(), 1u);
  EXPECT_NEAR(pointerAtClick[0].x, 640 + 300 + 100, 1e-3f);
  EXPECT_NEAR(pointerAtClick[0].y, 360 + 100 + 80, 1e-3f);
  // The game saw a press and a release there, and nothing holds afterwards.
  EXPECT_TRUE(engine.input().pointerPressed());
  EXPECT_TRUE(engine.input().pointerReleased());
  EXPECT_FALSE(engine.input().pointerHeld());
  EXPECT_FALSE(b->pressedLook);
}

TEST_F(UiRouterFixture, AClickIsRefusedWhereAPlayerCouldNotTap) {
  auto* target = widget<pc::Button>("Target", {0, 0});
  int clicks = 0;
  target->addListener([&] { ++clicks; });
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
    const char* error;
  };
  pc::GameObject* cover = nullptr;
  const Case cases[] = {
      {"under another button",
       [&] {
         cover = widget<pc::Button>("Cover", {0, 0}, {50, 50})->gameObject();
       },
       [&] { cover->setActive(false); }, "button 'Target' is covered by 'Cover'"},
      {"under a pop-up's backdrop",
       [&] {
         auto* img = widget<pc::Image>("Backdrop", {0, 0}, {W, H});
         img->catchesPointer = true;
         cover = img->gameObject();
       },
       [&] { cover->setActive(false); }, "button 'Target' is covered by 'Backdrop'"},
      {"off screen",
       [&] {
         target->gameObject()->getComponent<pc::UiRect>()->anchoredPosition = {900, 0};
       },
       [&] {
         target->gameObject()->getComponent<pc::UiRect>()->anchoredPosition = {0, 0};
       },
       "button 'Target' is off screen"},
      {"not interactable", [&] { target->interactable = false; }, [&] { target->interactable = true; },
       "button 'Target' is not interactable"},
      {"hidden", [&] { target->gameObject()->setActive(false); }, [&] { target->gameObject()->setActive(true); },
       "button 'Target' is not shown"},
  };
  for (const Case& c : cases) {
    c.arrange();
    std::string error;
    EXPECT_FALSE(ui->click(engine, *target->gameObject(), error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_FALSE(engine.input().pointerPressed()) << c.what << ": a refused click moves no pointer";
    c.undo();
  }
  EXPECT_EQ(clicks, 0);
  std::string error;
  EXPECT_TRUE(ui->click(engine, *target->gameObject(), error)) << error;
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiRouterFixture, AnIdleDeviceNeverLetsGoOfAScriptedHold) {
  // The platform reports its mouse every frame; the script holds at another place.
  ui->setPointer(engine, Source::Device, false, {10, 10});
  ui->pointerDown(engine, Source::Script, {400, 300});
  for (int i = 0; i < 3; ++i) {
    ui->setPointer(engine, Source::Device, false, {10, 10});
    frame();
    EXPECT_TRUE(engine.input().pointerHeld());
    EXPECT_EQ(engine.input().pointerPosition().x, 400);
  }
  // The mouse moving takes the position; the hold stays until the script lets go.
  ui->setPointer(engine, Source::Device, false, {20, 30});
  EXPECT_EQ(engine.input().pointerPosition().x, 400) << "a holding source keeps the pointer";
  ui->pointerUp(engine, Source::Script, {400, 300});
  EXPECT_FALSE(engine.input().pointerHeld());
  ui->setPointer(engine, Source::Device, false, {25, 35});
  EXPECT_EQ(engine.input().pointerPosition().x, 25);
  // Either source holding holds the pointer.
  ui->setPointer(engine, Source::Device, true, {25, 35});
  ui->pointerDown(engine, Source::Script, {500, 300});
  ui->pointerUp(engine, Source::Script, {500, 300});
  EXPECT_TRUE(engine.input().pointerHeld());
  EXPECT_EQ(engine.input().pointerPosition().x, 25);
}

}  // namespace
