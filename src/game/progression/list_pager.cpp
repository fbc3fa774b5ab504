/*
 * Splits the container's children into pages by counting rows and switching their objects on or
 * off. The buttons only change the page number and then call layout, which clamps it, places the
 * rows and refreshes the buttons and page text.
 */
#include "game/progression/list_pager.h"

#include <algorithm>

namespace game {

int ListPager::pageCount() const {
  int rows = container ? container->childCount() : 0;
  // Rounds up: with 7 rows per page, 8 rows give (8 + 6) / 7 = 2, and an empty list still counts
  // as one page.
  return std::max(1, (rows + rowsPerPage - 1) / rowsPerPage);
}

void ListPager::onEnable() {
  page = 0;
  layout();
}

void ListPager::onPrevious() {
  if (page > 0) --page;
  layout();
}

void ListPager::onNext() {
  if (page + 1 < pageCount()) ++page;
  layout();
}

void ListPager::lateUpdate() {
  if (container && container->childCount() != laidOutRows_) layout();
}

void ListPager::layout() {
  if (!container) return;
  laidOutRows_ = container->childCount();
  // Rows may have gone since the page was chosen.
  page = std::clamp(page, 0, pageCount() - 1);
  int i = 0;
  for (pc::Transform* row : container->children()) {
    pc::GameObject* g = row->gameObject();
    if (g->pendingDestroy()) continue;
    const bool here = i / rowsPerPage == page;
    if (g->activeSelf() != here) g->setActive(here);
    if (auto* r = g->getComponent<pc::UiRect>()) {
      r->anchorMin = {0, 1};
      r->anchorMax = {1, 1};
      r->anchoredPosition = {0, -top - static_cast<float>(i % rowsPerPage) * rowHeight};
    }
    ++i;
  }
  if (previousButton) previousButton->interactable = page > 0;
  if (nextButton) nextButton->interactable = page + 1 < pageCount();
  if (pageText) pageText->text = std::to_string(page + 1) + " / " + std::to_string(pageCount());
}

}  // namespace game
