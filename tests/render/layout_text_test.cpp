// Text parsing and font layout: everything the interface text does before GL (the layout
// geometry and hit testing are the engine's, tests/engine/ui_layout_test.cpp).
#include <gtest/gtest.h>

#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "render/text.h"

namespace {

using pc::UiBox;

// A run is a stretch of text with one style. The unknown tag joins the plain text before it, which
// is why the last run is " <wave>" and the count is five.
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

  // Tags that touch leave no empty run between them, so three styled letters give three runs. The
  // eight-digit colour ends in its alpha, 0x80, which is 128 of 255.
  auto named = render::parseRichText("<color=yellow>a</color><size=20>b</size><color=#11223380>c</color>",
                                     pc::Color::white(), true);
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
  // Three bytes decode to one code point, the euro sign.
  EXPECT_EQ(render::decodeUtf8("\xe2\x82\xac"), (std::vector<uint32_t>{0x20ac}));
  EXPECT_EQ(render::decodeUtf8("a\xc3"), (std::vector<uint32_t>{'a', '?'}));  // cut short
  // The literal is split because a hex escape takes every hex digit that follows, and b would be
  // read as part of the number.
  EXPECT_EQ(render::decodeUtf8("\xff"
                               "b"),
            (std::vector<uint32_t>{'?', 'b'}));  // not UTF-8 at all
}

TEST(FontLayoutTest, LinesWrapInsideTheBoxAndShrinkWhenTheyDoNotFit) {
  render::Fonts fonts;
  std::string error;
  // The test needs the DejaVu fonts installed at these paths; without them it fails here, before
  // any layout.
  ASSERT_TRUE(fonts.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error))
      << error;
  std::vector<render::GlyphQuad> quads;
  const UiBox wide{0, 0, 2000, 100};
  fonts.layout(render::parseRichText("ROADS CROSSED: 12", pc::Color::white(), false), 40, pc::TextAlign::Center, wide,
               true, quads);
  // Seventeen characters less two spaces leave 15 quads.
  ASSERT_EQ(quads.size(), 15u);  // spaces draw nothing
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (auto& q : quads)
    minX = std::min(minX, q.x0), maxX = std::max(maxX, q.x1), minY = std::min(minY, q.y0), maxY = std::max(maxY, q.y1);
  EXPECT_NEAR((minX + maxX) / 2, 1000.f, 20.f);  // centred
  EXPECT_GT(minY, 0.f);
  EXPECT_LT(maxY, 100.f);

  // Quads are cleared before each layout so that the checks below see the glyphs of one text only.
  quads.clear();
  const UiBox narrow{0, 0, 200, 400};
  fonts.layout(render::parseRichText("one two three four five six", pc::Color::white(), false), 40, pc::TextAlign::Left,
               narrow, true, quads);
  maxX = -1e9f;
  std::vector<float> rows;
  for (auto& q : quads) {
    maxX = std::max(maxX, q.x1);
    bool known = false;
    // Rows are told apart by the tops of their glyphs. Letters on one line differ in height, so
    // tops within 15 units count as the same row, and glyphs no taller than 20 never start one.
    for (float r : rows) known = known || std::fabs(r - q.y0) < 15.f;
    if (!known && q.y1 - q.y0 > 20.f) rows.push_back(q.y0);
  }
  // The box is 200 wide; the extra 5 allows for glyph edges that reach slightly past it.
  EXPECT_LE(maxX, 205.f);
  EXPECT_GE(rows.size(), 2u);

  quads.clear();
  const UiBox tiny{0, 0, 120, 60};
  // At size 40 this sentence would need more lines than a box 120 wide and 60 high can hold, so
  // wrapping alone is not enough.
  fonts.layout(render::parseRichText("a long sentence that cannot fit here", pc::Color::white(), false), 40,
               pc::TextAlign::Left, tiny, true, quads);
  for (auto& q : quads) EXPECT_LT(q.y1 - q.y0, 40.f);  // shrunk
}

}  // namespace
