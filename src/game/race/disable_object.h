#pragma once
// Hides its object `timer` seconds after each time it is shown (pop-ups, effects).
#include "engine/engine.h"

namespace game {

class DisableObject final : public pc::Behaviour {
 public:
  float timer = 1.f;
  void awake() override {
    registerMethod("disableObject", [this] { gameObject()->setActive(false); });
  }
  void onEnable() override {
    cancelInvoke("disableObject");
    invoke("disableObject", timer);
  }
  std::string typeName() const override { return "DisableObject"; }
};

}  // namespace game
