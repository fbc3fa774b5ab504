// The pointer on the interface: press and release on the same button clicks it (at the start
// of the next frame); input fields take focus, text, backspace and the end of editing.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"
#include "platform/sdl/ui_input.h"

namespace {

class UiInputFixture : public ::testing::Test {
 protected:
  pc::Engine engine;
  pc::sdl::UiInput ui;
  pc::GameObject* canvas = nullptr;
  static constexpr int W = 1280, H = 720;  // reference 1280x720: one unit is one pixel
  void SetUp() override {
    canvas = engine.createObject("Canvas");
    canvas->addComponent<pc::Canvas>()->referenceResolution = {W, H};
  }
  template <class T>
  T* widget(const char* name, pc::Vec2 pos) {
    auto* o = engine.createObject(name, &canvas->transform());
    auto* r = o->addComponent<pc::UiRect>();
    r->anchoredPosition = pos;
    r->sizeDelta = {200, 80};
    return o->addComponent<T>();
  }
};

TEST_F(UiInputFixture, PressAndReleaseOnTheSameButtonClicksOnceOnTheNextFrame) {
  auto* b = widget<pc::Button>("Play", {0, 0});
  int clicks = 0;
  b->addListener([&] { ++clicks; });
  ui.pointerDown(engine, 640, 360, W, H);
  EXPECT_TRUE(b->pressedLook);
  ui.pointerUp(engine, 650, 365, W, H);
  EXPECT_FALSE(b->pressedLook);
  EXPECT_EQ(clicks, 0);
  engine.frame(1.f / 60.f);
  EXPECT_EQ(clicks, 1);

  // Sliding off before letting go cancels the click; so does the button going away.
  ui.pointerDown(engine, 640, 360, W, H);
  ui.pointerUp(engine, 100, 100, W, H);
  engine.frame(1.f / 60.f);
  EXPECT_EQ(clicks, 1);
  ui.pointerDown(engine, 640, 360, W, H);
  ui.pointerUp(engine, 640, 360, W, H);
  b->gameObject()->setActive(false);
  engine.frame(1.f / 60.f);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputFixture, AFocusedFieldTakesTextBackspacesWholeCharactersAndEndsOnEnterOrAClickElsewhere) {
  auto* f = widget<pc::InputField>("Name", {0, 200});
  std::vector<std::string> ended;
  f->onEndEdit.push_back([&](const std::string& t) { ended.push_back(t); });
  ui.typed(engine, "ignored");  // nothing focused yet
  EXPECT_EQ(f->text(), "");
  ui.pointerDown(engine, 640, 560, W, H);
  EXPECT_TRUE(f->focused);
  EXPECT_TRUE(ui.editing(engine));
  ui.typed(engine, "Zo");
  ui.typed(engine, "\xc3\xab");  // ë
  ui.backspace(engine);
  EXPECT_EQ(f->text(), "Zo");
  ui.typed(engine, "e");
  ui.submit(engine);
  EXPECT_FALSE(f->focused);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0], "Zoe");

  ui.pointerDown(engine, 640, 560, W, H);
  ui.typed(engine, "!");
  ui.pointerDown(engine, 10, 10, W, H);  // a click outside ends the editing
  EXPECT_FALSE(f->focused);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[1], "Zoe!");
}

}  // namespace
