#include "render/ui_draw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace render {
namespace {

constexpr int kAtlas = 2048;
constexpr float kWhiteU = 4.5f / kAtlas, kWhiteV = 4.5f / kAtlas;

// A quad of `texels` atlas texels drawn as `pixels` pixels square, turned by `angle`.
void quad(std::vector<UiVertex>& out, float pixels, float texels, float angle = 0, bool plain = false) {
  float c = std::cos(angle), s = std::sin(angle);
  auto vert = [&](float a, float b) {
    UiVertex v{};
    v.x = 100 + (a * c - b * s) * pixels;
    v.y = 100 + (a * s + b * c) * pixels;
    v.u = plain ? kWhiteU : (64 + a * texels) / kAtlas;
    v.v = plain ? kWhiteV : (64 + (1 - b) * texels) / kAtlas;
    return v;
  };
  UiVertex p00 = vert(0, 0), p10 = vert(1, 0), p11 = vert(1, 1), p01 = vert(0, 1);
  out.insert(out.end(), {p00, p10, p11, p00, p11, p01});
}

TEST(UiDraws, TexturedTrianglesAreMagnifiedOnlyWhereATexelCoversAPixelOrMore) {
  struct Case {
    const char* what;
    float pixels, texels, angle;
    UiDraw expected;
  } cases[] = {
      {"drawn at its size", 52, 52, 0, UiDraw::Magnified},
      {"drawn twice as large", 104, 52, 0, UiDraw::Magnified},
      {"turned, at its size", 52, 52, 0.7f, UiDraw::Magnified},
      {"a text baked at 52 drawn at 20", 20, 52, 0, UiDraw::Mipmapped},
      {"a hair too small", 51, 52, 0, UiDraw::Mipmapped},
      {"turned and shrunk", 30, 52, 0.7f, UiDraw::Mipmapped},
  };
  for (const Case& c : cases) {
    std::vector<UiVertex> verts;
    quad(verts, c.pixels, c.texels, c.angle);
    std::vector<UiDraw> draws;
    classifyUi(verts, kWhiteU, kWhiteV, kAtlas, true, 96, draws);
    ASSERT_EQ(draws.size(), 2u) << c.what;
    EXPECT_EQ(draws[0], c.expected) << c.what;
    EXPECT_EQ(draws[1], c.expected) << c.what;
  }
}

TEST(UiDraws, WorldCanvasesKeepTheirMipmapsAndPlainRunsFollowTheirLength) {
  std::vector<UiVertex> verts;
  quad(verts, 104, 52);  // magnified on screen
  std::vector<UiDraw> draws;
  classifyUi(verts, kWhiteU, kWhiteV, kAtlas, false, 96, draws);
  EXPECT_EQ(draws[0], UiDraw::Mipmapped) << "in perspective the footprint changes across the triangle";

  // A short plain run joins the textured draw before it; a long one is drawn plain; a short
  // one at the very start, with nothing textured before, joins the draw after it.
  verts.clear();
  quad(verts, 40, 40, 0, true);
  quad(verts, 20, 52);
  quad(verts, 40, 40, 0, true);
  for (int i = 0; i < 20; ++i) quad(verts, 40, 40, 0, true);  // with the one before: 126 vertices
  quad(verts, 52, 52);
  quad(verts, 40, 40, 0, true);
  classifyUi(verts, kWhiteU, kWhiteV, kAtlas, true, 96, draws);
  ASSERT_EQ(draws.size(), verts.size() / 3);
  EXPECT_EQ(draws[0], UiDraw::Mipmapped);
  EXPECT_EQ(draws[2], UiDraw::Mipmapped);
  EXPECT_EQ(draws[4], UiDraw::Plain);
  EXPECT_EQ(draws[45], UiDraw::Plain);
  EXPECT_EQ(draws[46], UiDraw::Magnified);
  EXPECT_EQ(draws[48], UiDraw::Magnified) << "a short plain run after a magnified draw joins it";
}

}  // namespace
}  // namespace render
