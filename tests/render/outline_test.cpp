#include "render/outline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace render {
namespace {

// A 12×12 coverage rectangle at (3, 2) of a 20-wide bitmap whose other texels are all opaque
// (they lie outside the rectangle and must not be read), with a 4×4 opaque block in its middle.
struct BlockGlyph {
  static constexpr int kStride = 20, kX = 3, kY = 2, kW = 12, kH = 12;
  uint8_t bits[kStride * 16];
  BlockGlyph() {
    for (uint8_t& b : bits) b = 255;
    for (int j = 0; j < kH; ++j)
      for (int i = 0; i < kW; ++i) bits[(kY + j) * kStride + kX + i] = (i >= 4 && i < 8 && j >= 4 && j < 8) ? 255 : 0;
  }
};

TEST(OutlineBake, EachTexelCompositesTheEightShiftedCopiesAndNothingBeyondThem) {
  BlockGlyph g;
  const int pad = 3;
  auto rim = bakeOutline(g.bits, BlockGlyph::kStride, BlockGlyph::kX, BlockGlyph::kY, BlockGlyph::kW, BlockGlyph::kH,
                         2.f, 2.f, 0.9f, pad, pad);
  const int ow = BlockGlyph::kW + 2 * pad;
  ASSERT_EQ(rim.size(), static_cast<size_t>(ow * (BlockGlyph::kH + 2 * pad)));
  // (i, j) in the glyph's own texels; the copies reach 2 texels along the axes, 1.4 diagonally.
  auto at = [&](int i, int j) { return static_cast<int>(rim[static_cast<size_t>((j + pad) * ow + i + pad)]); };
  const int one = static_cast<int>(std::lround(0.9 * 255));  // a copy fully over the texel
  struct Case {
    const char* what;
    int i, j, atLeast, atMost;
  } cases[] = {
      {"inside the block every copy covers it", 5, 5, 255, 255},
      {"two right of the block: the copy shifted right covers it", 9, 5, one, 254},
      {"two above the block: the copy shifted up covers it, the diagonals in part", 5, 2, one, 254},
      {"three right of the block, beyond every copy", 11, 5, 0, 0},
      {"a corner beyond the diagonals' reach", 10, 10, 0, 0},
      {"a corner the diagonal shifts only graze", 9, 9, 1, one - 1},
  };
  for (const Case& c : cases) {
    EXPECT_GE(at(c.i, c.j), c.atLeast) << c.what;
    EXPECT_LE(at(c.i, c.j), c.atMost) << c.what;
  }
  // The rim is as wide on every side: the block is centred, so the picture is symmetric.
  for (int j = -pad; j < BlockGlyph::kH + pad; ++j)
    for (int i = -pad; i < BlockGlyph::kW + pad; ++i) {
      EXPECT_EQ(at(i, j), at(BlockGlyph::kW - 1 - i, j)) << i << "," << j;
      EXPECT_EQ(at(i, j), at(i, BlockGlyph::kH - 1 - j)) << i << "," << j;
    }
}

TEST(OutlineBake, AFractionalReachMovesTheRimsEdgeByThatFraction) {
  // A half-plane edge: the left half of the rectangle opaque. Along a row the rim's edge on the
  // right sits at the glyph's edge plus the reach, read between texel centres.
  constexpr int kW = 16, kH = 8;
  uint8_t bits[kW * kH];
  for (int j = 0; j < kH; ++j)
    for (int i = 0; i < kW; ++i) bits[j * kW + i] = i < 6 ? 255 : 0;
  for (float reach : {1.f, 1.5f, 2.25f}) {
    auto rim = bakeOutline(bits, kW, 0, 0, kW, kH, reach, reach, 1.f, 0, 0);
    // Where the row's coverage crosses one half, interpolated between the texels around it.
    const uint8_t* row = &rim[static_cast<size_t>(kH / 2) * kW];
    float crossing = -1;
    for (int i = 0; i + 1 < kW; ++i)
      if (row[i] >= 128 && row[i + 1] < 128) {
        float t = (static_cast<float>(row[i]) - 127.5f) / static_cast<float>(row[i] - row[i + 1]);
        crossing = static_cast<float>(i) + 0.5f + t;
      }
    EXPECT_NEAR(crossing, 6.f + reach, 0.1f) << "reach " << reach;
  }
}

}  // namespace
}  // namespace render
