#pragma once
// Keeps its object turned to the race camera (name labels).
#include "engine/engine.h"
#include "shell/game_tags.h"

namespace game {

class Lookat final : public pc::Behaviour {
 public:
  void start() override { camereObject = engine().findWithTag(GameTags::camera); }
  void update() override {
    if (!camereObject || !camereObject->alive()) return;
    pc::Vec3 target = camereObject->transform().position();
    pc::Vec3 self = transform().position();
    // Facing is a function of the two positions: when neither moved there is nothing to turn.
    if (turned_ && target == lastTarget_ && self == lastSelf_) return;
    pc::Vec3 d = target - self;
    if (d.sqrLength() > 1e-12f) transform().setRotation(pc::Quat::lookRotation(d));
    lastTarget_ = target;
    lastSelf_ = self;
    turned_ = true;
  }
  std::string typeName() const override { return "Lookat"; }

 private:
  pc::GameObject* camereObject = nullptr;
  pc::Vec3 lastTarget_, lastSelf_;
  bool turned_ = false;
};

}  // namespace game
