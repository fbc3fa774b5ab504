#pragma once
// Outlined text's dark rim, baked once per glyph: the glyph's coverage stamped at eight offsets
// round it and composited into one alpha image, so the rim is one quad a glyph instead of eight
// blended copies.
#include <cstdint>
#include <vector>

namespace render {

// The eight directions the rim reaches: unit steps along the axes, 0.7 along the diagonals.
extern const float kOutlineDirs[8][2];

// The rim of the w×h rectangle at (x, y) of `coverage` (rows of `stride` bytes, top first), grown
// by padX and padY texels on each side: at every texel p, 1 − Π(1 − alpha · c(p − d·r)) over the
// eight directions d, with r = (rx, ry) texels, c read bilinearly inside the rectangle and 0
// outside it. That is what the eight copies, each drawn `alpha` opaque over the rectangle shifted
// by d·r, leave after blending over each other. Rows top first, (w + 2 padX)(h + 2 padY) bytes.
std::vector<uint8_t> bakeOutline(const uint8_t* coverage, int stride, int x, int y, int w, int h, float rx, float ry,
                                 float alpha, int padX, int padY);

}  // namespace render
