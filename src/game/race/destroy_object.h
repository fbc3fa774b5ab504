#pragma once
// Removes its object `timer` seconds after it starts (one-shot effects).
#include "engine/engine.h"

namespace game {

class DestroyObject final : public pc::Behaviour {
 public:
  float timer = 1.f;
  void awake() override {
    registerMethod("destroyObject", [this] { engine().destroy(gameObject()); });
  }
  void start() override { invoke("destroyObject", timer); }
  std::string typeName() const override { return "DestroyObject"; }
};

}  // namespace game
