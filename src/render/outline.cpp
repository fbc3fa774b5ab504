/*
 * Bakes the dark rim of a glyph by working out on the CPU what eight shifted copies would leave
 * after blending. For each texel of the padded image, bakeOutline steps back along each of
 * kOutlineDirs, samples the glyph there and multiplies up what the copies leave uncovered; the
 * rest is stored as a byte. Nothing is kept between calls.
 */
#include "render/outline.h"

#include <cmath>

namespace render {

const float kOutlineDirs[8][2] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                  {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};

std::vector<uint8_t> bakeOutline(const uint8_t* coverage, int stride, int x, int y, int w, int h, float rx, float ry,
                                 float alpha, int padX, int padY) {
  const int ow = w + 2 * padX, oh = h + 2 * padY;
  std::vector<uint8_t> out(static_cast<size_t>(ow) * static_cast<size_t>(oh), 0);
  // An empty rectangle still returns an image of the padded size, all zero.
  if (w <= 0 || h <= 0) return out;
  auto texel = [&](int i, int j) -> float {
    if (i < 0 || j < 0 || i >= w || j >= h) return 0.f;
    return static_cast<float>(coverage[static_cast<size_t>(y + j) * static_cast<size_t>(stride) +
                                       static_cast<size_t>(x + i)]) /
           255.f;
  };
  // Coverage at a point of the rectangle (texel centres at i + 0.5), as a bilinear sampler
  // reads it; a shifted copy draws nothing outside its own rectangle.
  auto sample = [&](float px, float py) -> float {
    if (px < 0 || py < 0 || px > static_cast<float>(w) || py > static_cast<float>(h)) return 0.f;
    // Point 0 gives fx = -0.5, so i is -1 and tx 0.5: half of texel 0's coverage.
    const float fx = px - 0.5f, fy = py - 0.5f;
    const float bx = std::floor(fx), by = std::floor(fy);
    const float tx = fx - bx, ty = fy - by;
    const int i = static_cast<int>(bx), j = static_cast<int>(by);
    const float top = texel(i, j) + (texel(i + 1, j) - texel(i, j)) * tx;
    const float bottom = texel(i, j + 1) + (texel(i + 1, j + 1) - texel(i, j + 1)) * tx;
    return top + (bottom - top) * ty;
  };
  for (int j = 0; j < oh; ++j)
    for (int i = 0; i < ow; ++i) {
      const float px = static_cast<float>(i - padX) + 0.5f, py = static_cast<float>(j - padY) + 0.5f;
      // Two fully covered copies at alpha 0.5 leave 0.25 clear, so the byte becomes lround(0.75 *
      // 255) = 191.
      float clear = 1.f;
      // Rows run down while the directions' y runs up.
      for (const auto& d : kOutlineDirs) clear *= 1.f - alpha * sample(px - d[0] * rx, py + d[1] * ry);
      out[static_cast<size_t>(j) * static_cast<size_t>(ow) + static_cast<size_t>(i)] =
          static_cast<uint8_t>(std::lround((1.f - clear) * 255.f));
    }
  return out;
}

}  // namespace render
