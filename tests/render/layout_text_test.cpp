// Interface layout, hit testing and text parsing: everything the interface does before GL.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"
#include "render/text.h"
#include "render/ui_layout.h"

namespace {

using render::UiBox;

TEST(UiLayoutTest, ChildBoxFollowsAnchorsPivotAndOffset) {
  const UiBox parent{0, 0, 1000, 500};
  struct Case {
    pc::Vec2 aMin, aMax, pivot, pos, size;
    UiBox want;
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225, 550, 275}},       // centred
      {{0, 1}, {0, 1}, {0, 1}, {20, -10}, {200, 80}, {20, 410, 220, 490}},                      // top-left corner
      {{1, 0}, {1, 0}, {1, 0}, {-5, 5}, {100, 100}, {895, 5, 995, 105}},                        // bottom-right
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1000, 500}},                        // stretched
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 980, 490}},                   // stretched with a margin
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 120}, {0, 380, 1000, 500}},                       // a top bar
  };
  for (const Case& c : cases) {
    pc::UiRect r;
    r.anchorMin = c.aMin, r.anchorMax = c.aMax, r.pivot = c.pivot, r.anchoredPosition = c.pos, r.sizeDelta = c.size;
    UiBox b = render::childBox(parent, r);
    EXPECT_NEAR(b.x0, c.want.x0, 1e-3f);
    EXPECT_NEAR(b.y0, c.want.y0, 1e-3f);
    EXPECT_NEAR(b.x1, c.want.x1, 1e-3f);
    EXPECT_NEAR(b.y1, c.want.y1, 1e-3f);
  }
}

TEST(UiLayoutTest, CanvasScaleKeepsTheReferenceReadableFromPortraitToLandscape) {
  pc::Canvas c;  // 1080 x 1920 reference
  EXPECT_NEAR(render::canvasScale(c, 1080, 1920), 1.f, 1e-4f);
  EXPECT_NEAR(render::canvasScale(c, 720, 1280), 720.f / 1080.f, 1e-4f);
  float landscape = render::canvasScale(c, 1280, 720);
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
  EXPECT_EQ(render::hitTest(engine, 640, 360, 1280, 720), over);
  EXPECT_EQ(render::hitTest(engine, 640 + 150, 360, 1280, 720), under);
  EXPECT_EQ(render::hitTest(engine, 10, 10, 1280, 720), nullptr);
  over->getComponent<pc::Button>()->interactable = false;
  EXPECT_EQ(render::hitTest(engine, 640, 360, 1280, 720), under);
  under->setActive(false);
  EXPECT_EQ(render::hitTest(engine, 640 + 150, 360, 1280, 720), nullptr);
}

TEST_F(HitTestFixture, ALaterSortedCanvasCoversAnEarlierOne) {
  auto* low = button("low", {0, 0}, {200, 200});
  auto* top = engine.createObject("Top");
  auto* c = top->addComponent<pc::Canvas>();
  c->referenceResolution = {1280, 720};
  c->sortingOrder = 5;
  canvas->getComponent<pc::Canvas>()->sortingOrder = 1;
  auto* high = button("high", {0, 0}, {200, 200}, &top->transform());
  EXPECT_EQ(render::hitTest(engine, 640, 360, 1280, 720), high);
  top->setActive(false);
  EXPECT_EQ(render::hitTest(engine, 640, 360, 1280, 720), low);
}

TEST(RichTextTest, TagsSplitRunsAndUnknownTagsStayText) {
  auto runs = render::parseRichText("PLACE: <color=#ff0000>3</color> of <b>98</b> <wave>", pc::Color::white(), true);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "PLACE: ");
  EXPECT_EQ(runs[1].text, "3");
  EXPECT_FLOAT_EQ(runs[1].color.r, 1.f);
  EXPECT_FLOAT_EQ(runs[1].color.g, 0.f);
  EXPECT_EQ(runs[2].text, " of ");
  EXPECT_FLOAT_EQ(runs[2].color.g, 1.f);  // back to the base colour
  EXPECT_EQ(runs[3].text, "98");
  EXPECT_TRUE(runs[3].bold);
  EXPECT_EQ(runs[4].text, " <wave>");
  EXPECT_FALSE(runs[4].bold);

  auto named = render::parseRichText("<color=yellow>a</color><size=20>b</size><color=#11223380>c</color>", pc::Color::white(), true);
  ASSERT_EQ(named.size(), 3u);
  EXPECT_FLOAT_EQ(named[0].color.b, 0.f);
  EXPECT_FLOAT_EQ(named[1].size, 20.f);
  EXPECT_NEAR(named[2].color.a, 128.f / 255.f, 1e-4f);

  // Plain labels show tags as they are.
  auto plain = render::parseRichText("<b>x</b>", pc::Color::white(), false);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].text, "<b>x</b>");
}

TEST(RichTextTest, Utf8DecodesNamesAndSurvivesBrokenBytes) {
  EXPECT_EQ(render::decodeUtf8("Zoë"), (std::vector<uint32_t>{'Z', 'o', 0xeb}));
  EXPECT_EQ(render::decodeUtf8("\xe2\x82\xac"), (std::vector<uint32_t>{0x20ac}));
  EXPECT_EQ(render::decodeUtf8("a\xc3"), (std::vector<uint32_t>{'a', '?'}));        // cut short
  EXPECT_EQ(render::decodeUtf8("\xff" "b"), (std::vector<uint32_t>{'?', 'b'}));    // not UTF-8 at all
}

TEST(FontLayoutTest, LinesWrapInsideTheBoxAndShrinkWhenTheyDoNotFit) {
  render::Fonts fonts;
  std::string error;
  ASSERT_TRUE(fonts.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error))
      << error;
  std::vector<render::GlyphQuad> quads;
  const UiBox wide{0, 0, 2000, 100};
  fonts.layout(render::parseRichText("ROADS CROSSED: 12", pc::Color::white(), false), 40, pc::TextAlign::Center, wide, true, quads);
  ASSERT_EQ(quads.size(), 15u);  // spaces draw nothing
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (auto& q : quads) minX = std::min(minX, q.x0), maxX = std::max(maxX, q.x1), minY = std::min(minY, q.y0), maxY = std::max(maxY, q.y1);
  EXPECT_NEAR((minX + maxX) / 2, 1000.f, 20.f);  // centred
  EXPECT_GT(minY, 0.f);
  EXPECT_LT(maxY, 100.f);

  quads.clear();
  const UiBox narrow{0, 0, 200, 400};
  fonts.layout(render::parseRichText("one two three four five six", pc::Color::white(), false), 40, pc::TextAlign::Left, narrow, true, quads);
  maxX = -1e9f;
  std::vector<float> rows;
  for (auto& q : quads) {
    maxX = std::max(maxX, q.x1);
    bool known = false;
    for (float r : rows) known = known || std::fabs(r - q.y0) < 15.f;
    if (!known && q.y1 - q.y0 > 20.f) rows.push_back(q.y0);
  }
  EXPECT_LE(maxX, 205.f);
  EXPECT_GE(rows.size(), 2u);

  quads.clear();
  const UiBox tiny{0, 0, 120, 60};
  fonts.layout(render::parseRichText("a long sentence that cannot fit here", pc::Color::white(), false), 40, pc::TextAlign::Left, tiny, true, quads);
  for (auto& q : quads) EXPECT_LT(q.y1 - q.y0, 40.f);  // shrunk
}

}  // namespace
