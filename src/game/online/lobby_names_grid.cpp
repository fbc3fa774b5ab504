/*
 * Sizes and places the child rows as a centred grid that fills column by column. Each late update
 * compares the child count and screen size with the last layout and returns early when they match.
 */
#include "game/online/lobby_names_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

void LobbyNamesGrid::lateUpdate() {
  const auto& kids = transform().children();
  const int n = static_cast<int>(kids.size());
  const int w = engine().app().screenWidth, h = engine().app().screenHeight;
  if (n == laidOut_ && w == width_ && h == height_) return;
  laidOut_ = n;
  width_ = w;
  height_ = h;
  // The canvas scales its reference resolution by matching width and height halfway in log space.
  const float scale = std::exp2(
      (std::log2(std::max(1, w) / referenceResolution.x) + std::log2(std::max(1, h) / referenceResolution.y)) * 0.5f);
  const float canvasW = static_cast<float>(w) / scale, canvasH = static_cast<float>(h) / scale;
  // At 1080 x 1920 the scale is 1, so (1080 - 80) / 250 gives 4 columns; 100 children then need 25
  // rows, each 1360 / 25 = 54.4 high.
  const int columns = std::max(1, static_cast<int>((canvasW - 2 * sideInset) / cellWidth));
  const int rows = std::max(1, (n + columns - 1) / columns);
  const float cellH =
      std::min(maxCellHeight, std::max(1.f, canvasH - topInset - bottomInset) / static_cast<float>(rows));
  // Filling downwards can need fewer columns than fit: 5 children with 4 columns make 2 rows and
  // use 3, so the centring counts 3.
  const int used = std::min(columns, std::max(1, (n + rows - 1) / rows));
  const float left = -0.5f * cellWidth * static_cast<float>(used);
  for (int i = 0; i < n; ++i) {
    auto* r = kids[static_cast<size_t>(i)]->gameObject()->getComponent<pc::UiRect>();
    if (!r) continue;
    r->anchorMin = r->anchorMax = {0.5f, 1};
    r->pivot = {0, 1};
    r->sizeDelta = {cellWidth, cellH};
    r->anchoredPosition = {left + cellWidth * static_cast<float>(i / rows),
                           -topInset - cellH * static_cast<float>(i % rows)};
  }
}

}  // namespace game
