#pragma once
// Lays its child widgets out in a column, newest at the bottom (the fallen-chicken feed).
#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

class StackedList final : public pc::Behaviour {
 public:
  float spacing = 0;  // reference pixels between rows
  int maxRows = 0;    // older rows beyond this are hidden

  void lateUpdate() override {
    pc::Transform& t = transform();
    int n = t.childCount();
    for (int i = 0; i < n; ++i) {
      pc::GameObject* row = t.getChild(i)->gameObject();
      int fromEnd = n - 1 - i;
      if (fromEnd >= maxRows) {
        row->setActive(false);
        continue;
      }
      if (auto* r = row->getComponent<pc::UiRect>()) r->anchoredPosition = {0, static_cast<float>(fromEnd) * spacing};
    }
  }
  std::string typeName() const override { return "StackedList"; }
};

}  // namespace game
