// The interface layout: anchored boxes, the screen canvas's scale, where a widget lies on
// screen and what a pointer at a pixel meets.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"

namespace {

using pc::UiBox;

TEST(UiLayoutTest, ChildBoxFollowsAnchorsPivotAndOffset) {
  const UiBox parent{0, 0, 1000, 500};
  struct Case {
    pc::Vec2 aMin, aMax, pivot, pos, size;
    UiBox want;
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225, 550, 275}},  // centred
      {{0, 1}, {0, 1}, {0, 1}, {20, -10}, {200, 80}, {20, 410, 220, 490}},                  // top-left corner
      {{1, 0}, {1, 0}, {1, 0}, {-5, 5}, {100, 100}, {895, 5, 995, 105}},                    // bottom-right
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1000, 500}},                    // stretched
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 980, 490}},               // stretched with a margin
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 120}, {0, 380, 1000, 500}},                   // a top bar
  };
  for (const Case& c : cases) {
    pc::UiRect r;
    r.anchorMin = c.aMin, r.anchorMax = c.aMax, r.pivot = c.pivot, r.anchoredPosition = c.pos, r.sizeDelta = c.size;
    UiBox b = pc::childBox(parent, r);
    EXPECT_NEAR(b.x0, c.want.x0, 1e-3f);
    EXPECT_NEAR(b.y0, c.want.y0, 1e-3f);
    EXPECT_NEAR(b.x1, c.want.x1, 1e-3f);
    EXPECT_NEAR(b.y1, c.want.y1, 1e-3f);
  }
}

TEST(UiLayoutTest, CanvasScaleKeepsTheReferenceReadableFromPortraitToLandscape) {
  pc::Canvas c;  // 1080 x 1920 reference
  EXPECT_NEAR(pc::canvasScale(c, 1080, 1920), 1.f, 1e-4f);
  EXPECT_NEAR(pc::canvasScale(c, 720, 1280), 720.f / 1080.f, 1e-4f);
  float landscape = pc::canvasScale(c, 1280, 720);
  // Halfway (in log space) between fitting the width and fitting the height.
  EXPECT_NEAR(landscape, std::sqrt((1280.f / 1080.f) * (720.f / 1920.f)), 1e-4f);
  // The canvas is at least 1000 units tall in landscape, so a portrait-made pop-up still fits.
  EXPECT_GE(720.f / landscape, 1000.f);
}

class HitTestFixture : public ::testing::Test {
 protected:
  pc::Engine engine;
  pc::GameObject* canvas = nullptr;
  void SetUp() override {
    canvas = engine.createObject("Canvas");
    canvas->addComponent<pc::Canvas>()->referenceResolution = {1280, 720};
  }
  pc::GameObject* button(const char* name, pc::Vec2 pos, pc::Vec2 size, pc::Transform* parent = nullptr) {
    auto* b = engine.createObject(name, parent ? parent : &canvas->transform());
    auto* r = b->addComponent<pc::UiRect>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    b->addComponent<pc::Image>();
    b->addComponent<pc::Button>();
    return b;
  }
};

TEST_F(HitTestFixture, TheTopMostShownInteractableButtonIsHit) {
  auto* under = button("under", {0, 0}, {400, 400});
  auto* over = button("over", {0, 0}, {100, 100});
  // Screen 1280x720 with a 1280x720 reference: one unit is one pixel; the centre is (640, 360).
  EXPECT_EQ(pc::hitTest(engine, 640, 360, 1280, 720), over);
  EXPECT_EQ(pc::hitTest(engine, 640 + 150, 360, 1280, 720), under);
  EXPECT_EQ(pc::hitTest(engine, 10, 10, 1280, 720), nullptr);
  over->getComponent<pc::Button>()->interactable = false;
  EXPECT_EQ(pc::hitTest(engine, 640, 360, 1280, 720), under);
  under->setActive(false);
  EXPECT_EQ(pc::hitTest(engine, 640 + 150, 360, 1280, 720), nullptr);
}

TEST_F(HitTestFixture, ALaterSortedCanvasCoversAnEarlierOne) {
  auto* low = button("low", {0, 0}, {200, 200});
  auto* top = engine.createObject("Top");
  auto* c = top->addComponent<pc::Canvas>();
  c->referenceResolution = {1280, 720};
  c->sortingOrder = 5;
  canvas->getComponent<pc::Canvas>()->sortingOrder = 1;
  auto* high = button("high", {0, 0}, {200, 200}, &top->transform());
  EXPECT_EQ(pc::hitTest(engine, 640, 360, 1280, 720), high);
  top->setActive(false);
  EXPECT_EQ(pc::hitTest(engine, 640, 360, 1280, 720), low);
}

TEST_F(HitTestFixture, AnImageThatCatchesPressesShieldsWhatLiesBelowButNotItsOwnButton) {
  auto* under = button("under", {0, 0}, {400, 400});
  // A full-screen backdrop drawn after `under`, with a button of its own on it.
  auto* backdrop = engine.createObject("Backdrop", &canvas->transform());
  auto* br = backdrop->addComponent<pc::UiRect>();
  br->anchorMin = {0, 0};
  br->anchorMax = {1, 1};
  br->sizeDelta = {0, 0};
  backdrop->addComponent<pc::Image>()->catchesPointer = true;
  auto* ok = button("Ok", {0, -100}, {200, 80}, &backdrop->transform());
  // The button's icon: an image drawn over the button that catches presses for it.
  auto* icon = engine.createObject("Icon", &ok->transform());
  icon->addComponent<pc::UiRect>()->sizeDelta = {40, 40};
  icon->addComponent<pc::Image>()->catchesPointer = true;

  EXPECT_EQ(pc::hitTest(engine, 640, 360, 1280, 720), nullptr) << "the backdrop takes the press";
  EXPECT_EQ(pc::pointerTarget(engine, 640, 360, 1280, 720), backdrop);
  EXPECT_EQ(pc::hitTest(engine, 640, 260, 1280, 720), ok) << "the icon presses its button";
  EXPECT_EQ(pc::pointerTarget(engine, 640, 260, 1280, 720), icon);
  EXPECT_EQ(pc::hitTest(engine, 640 + 90, 260, 1280, 720), ok);
  // A backdrop that does not catch presses lets them through, as plain images do.
  backdrop->getComponent<pc::Image>()->catchesPointer = false;
  EXPECT_EQ(pc::hitTest(engine, 640, 360, 1280, 720), under);
  backdrop->setActive(false);
  EXPECT_EQ(pc::hitTest(engine, 640, 260, 1280, 720), under);
}

TEST_F(HitTestFixture, AWidgetsScreenBoxFollowsItsParentsAndTheCanvasScale) {
  auto* panel = button("Panel", {100, 50}, {400, 300});
  auto* inner = button("Inner", {-100, 0}, {100, 60}, &panel->transform());
  pc::UiBox b;
  ASSERT_TRUE(pc::screenBox(engine, *inner, 1280, 720, b));
  EXPECT_NEAR(b.centre().x, 640 + 100 - 100, 1e-3f);
  EXPECT_NEAR(b.centre().y, 360 + 50, 1e-3f);
  EXPECT_NEAR(b.width(), 100, 1e-3f);
  // Twice the pixels: every box doubles.
  ASSERT_TRUE(pc::screenBox(engine, *inner, 2560, 1440, b));
  EXPECT_NEAR(b.centre().x, 2 * 640, 1e-3f);
  EXPECT_NEAR(b.height(), 120, 1e-3f);
  // Hidden, or outside any screen canvas: no box.
  panel->setActive(false);
  EXPECT_FALSE(pc::screenBox(engine, *inner, 1280, 720, b));
  panel->setActive(true);
  canvas->getComponent<pc::Canvas>()->mode = pc::Canvas::Mode::World;
  EXPECT_FALSE(pc::screenBox(engine, *inner, 1280, 720, b));
  auto* loose = engine.createObject("Loose");
  EXPECT_FALSE(pc::screenBox(engine, *loose, 1280, 720, b));
}

}  // namespace
