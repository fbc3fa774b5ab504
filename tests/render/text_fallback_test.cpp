// The fallback font: characters the base faces lack are rasterized on first use, one glyph at a
// time, into the space the sink hands out; without the fallback file they stay '?'.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "render/atlas.h"
#include "render/text.h"

namespace {

using pc::UiBox;

const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* kFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// A plain bitmap page standing in for the atlas: rows of glyphs, every rectangle remembered.
class PageSink : public render::GlyphSink {
 public:
  static constexpr int kSize = 1024;
  bool refuse = false;
  struct Rect {
    int x, y, w, h;
    int inked;  // pixels with any coverage
  };
  std::vector<Rect> rects;
  bool allocateGlyph(int w, int h, int& x, int& y) override {
    if (refuse) return false;
    if (rowX_ + w > kSize) rowX_ = 0, rowY_ += rowH_ + 1, rowH_ = 0;
    if (rowY_ + h > kSize) return false;
    x = rowX_, y = rowY_;
    rowX_ += w + 1;
    rowH_ = std::max(rowH_, h);
    rects.push_back({x, y, w, h, 0});
    return true;
  }
  void storeGlyph(int x, int y, int w, int h, const uint8_t* alpha) override {
    for (auto& r : rects)
      if (r.x == x && r.y == y && r.w == w && r.h == h)
        for (int i = 0; i < w * h; ++i) r.inked += alpha[i] > 0;
  }

 private:
  int rowX_ = 0, rowY_ = 0, rowH_ = 0;
};

class FallbackFixture : public ::testing::Test {
 protected:
  render::Fonts fonts;
  PageSink sink;
  pc::Log log;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(fonts.load(kRegular, kBold, error)) << error;
    log.setCapture(true);
    fonts.setLog(&log);
  }
  std::vector<render::GlyphQuad> lay(const std::string& text, bool bold = false) {
    std::vector<render::GlyphQuad> quads;
    auto runs = render::parseRichText(text, pc::Color::white(), false);
    for (auto& r : runs) r.bold = bold;
    fonts.layout(runs, 40, pc::TextAlign::Left, UiBox{0, 0, 2000, 100}, false, quads);
    return quads;
  }
  // Texture coordinates of the replacement glyph.
  render::GlyphQuad question() { return lay("?").at(0); }
  static bool sameTexels(const render::GlyphQuad& a, const render::GlyphQuad& b) {
    return a.u0 == b.u0 && a.v0 == b.v0 && a.u1 == b.u1 && a.v1 == b.v1;
  }
  size_t fallbackLines() const {
    size_t n = 0;
    for (auto& l : log.captured()) n += l.text.find("fallback") != std::string::npos;
    return n;
  }
};

TEST_F(FallbackFixture, AJapaneseNameLaysOutWithItsOwnGlyphsAndTheAtlasGrowsOnlyByThem) {
  if (!std::filesystem::exists(kFallback)) GTEST_SKIP() << kFallback << " is not installed";
  fonts.setFallback(kFallback, &sink);
  const render::GlyphQuad q = question();

  // Latin text never needs the fallback: the file is not even read.
  lay("ROADS CROSSED: 12 Zoë");
  EXPECT_FALSE(fonts.fallbackLoaded());
  EXPECT_TRUE(sink.rects.empty());

  auto quads = lay("さくら太郎");
  ASSERT_EQ(quads.size(), 5u);
  EXPECT_TRUE(fonts.fallbackLoaded());
  std::set<std::pair<float, float>> distinct;
  for (auto& g : quads) {
    EXPECT_FALSE(sameTexels(g, q));
    distinct.insert({g.u0, g.v0});
    EXPECT_GT(g.x1 - g.x0, 15.f);  // full-width glyphs at size 40, not slivers
    EXPECT_GT(g.y1 - g.y0, 15.f);
  }
  EXPECT_EQ(distinct.size(), 5u);
  ASSERT_EQ(sink.rects.size(), 5u);
  for (auto& r : sink.rects) EXPECT_GT(r.inked, 50) << "a glyph rectangle was left empty";
  // Each glyph's texture coordinates are its rectangle in the page (the quads use atlas units).
  EXPECT_NEAR(quads[0].u0 * static_cast<float>(render::Fonts::kBitmap), static_cast<float>(sink.rects[0].x), 1e-2f);

  // Again, in bold, and in a name sharing two characters: only the new ones are added.
  lay("さくら太郎");
  lay("さくら太郎", true);
  EXPECT_EQ(sink.rects.size(), 5u);
  auto mixed = lay("Ken 太郎 花子");
  EXPECT_EQ(sink.rects.size(), 7u);
  EXPECT_EQ(fonts.fallbackGlyphCount(), 7u);
  EXPECT_EQ(mixed.size(), 7u);  // K e n, 太 郎, 花 子
  EXPECT_EQ(fallbackLines(), 0u);

  // The width a top bar measures matches what is drawn.
  EXPECT_GT(fonts.measure("太郎", 40, false), 2 * 30.f);
}

TEST_F(FallbackFixture, WithoutTheFallbackCharactersStayReplacedAndThatIsLoggedOnce) {
  struct Case {
    const char* name;
    std::string path;
    bool refuseSpace;
    bool withSink;
    size_t lines;
  };
  const Case cases[] = {
      {"missing file", "/nonexistent/NoSuchFont.ttf", false, true, 1},
      {"not a font", "/usr/share/fonts/truetype/dejavu/../../../../../etc/hostname", false, true, 1},
      {"atlas full", kFallback, true, true, 1},
      {"no sink", kFallback, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path == kFallback && !std::filesystem::exists(kFallback)) continue;
    render::Fonts f;
    std::string error;
    ASSERT_TRUE(f.load(kRegular, kBold, error)) << error;
    pc::Log l;
    l.setCapture(true);
    f.setLog(&l);
    PageSink s;
    s.refuse = c.refuseSpace;
    f.setFallback(c.path, c.withSink ? &s : nullptr);
    std::vector<render::GlyphQuad> quads, ref;
    f.layout(render::parseRichText("?", pc::Color::white(), false), 40, pc::TextAlign::Left, UiBox{0, 0, 2000, 100},
             false, ref);
    for (int i = 0; i < 3; ++i) {
      quads.clear();
      f.layout(render::parseRichText("さくら", pc::Color::white(), false), 40, pc::TextAlign::Left,
               UiBox{0, 0, 2000, 100}, false, quads);
    }
    ASSERT_EQ(quads.size(), 3u);
    for (auto& g : quads) EXPECT_TRUE(sameTexels(g, ref.at(0)));
    EXPECT_EQ(f.fallbackGlyphCount(), 0u);
    EXPECT_TRUE(s.rects.empty());
    EXPECT_EQ(l.captured().size(), c.lines);
  }
}

TEST(AtlasGlyphTest, GlyphsPackInBlocksWithoutOverlapOrLeavingTheAtlas) {
  render::Atlas atlas;  // allocation alone needs no GL context
  int x, y;
  ASSERT_TRUE(atlas.allocate(1024, 1024, x, y));  // the baked faces, as at start-up
  struct R {
    int x, y, w, h;
  };
  std::vector<R> got;
  for (int i = 0; i < 300; ++i) {  // names on a full leaderboard, with room to spare
    const int w = 40 + i % 17, h = 50 + i % 11;
    ASSERT_TRUE(atlas.allocateGlyph(w, h, x, y)) << "glyph " << i;
    got.push_back({x, y, w, h});
  }
  for (size_t i = 0; i < got.size(); ++i) {
    const R& a = got[i];
    ASSERT_GE(a.x, 0);
    ASSERT_GE(a.y, 0);
    ASSERT_LE(a.x + a.w, render::Atlas::kSize);
    ASSERT_LE(a.y + a.h, render::Atlas::kSize);
    for (size_t j = i + 1; j < got.size(); ++j) {
      const R& b = got[j];
      const bool apart = a.x + a.w + 2 <= b.x || b.x + b.w + 2 <= a.x || a.y + a.h + 2 <= b.y || b.y + b.h + 2 <= a.y;
      ASSERT_TRUE(apart) << "glyphs " << i << " and " << j << " are closer than the mip padding";
    }
  }
  // A sprite taken after the glyphs does not land on them either.
  ASSERT_TRUE(atlas.allocate(192, 192, x, y));
  for (const R& a : got) ASSERT_TRUE(a.x + a.w <= x || x + 192 <= a.x || a.y + a.h <= y || y + 192 <= a.y);
}

}  // namespace
