#include "game/progression/back_key.h"

#include "engine/engine.h"
#include "game/progression/popup.h"

namespace game {

Popup* BackKey::topmost() const {
  Popup* top = nullptr;
  for (Popup* p : const_cast<BackKey*>(this)->engine().findObjectsOfType<Popup>()) {
    if (!p->isOpen()) continue;
    // Shown in the same frame: the one created later is drawn over the other.
    if (!top || p->shownFrame() >= top->shownFrame()) top = p;
  }
  return top;
}

void BackKey::pressBack() {
  if (Popup* p = topmost()) {
    p->pressBack();
  } else if (onNothingOpen) {
    onNothingOpen();
  }
}

void BackKey::update() {
  if (engine().input().escapePressed()) pressBack();
}

}  // namespace game
