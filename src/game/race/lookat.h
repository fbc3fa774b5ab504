#pragma once
// Keeps its object turned to the race camera (name labels).
#include "engine/engine.h"
#include "shell/game_tags.h"

namespace game {

class Lookat final : public pc::Behaviour {
 public:
  void start() override { camereObject = engine().findWithTag(GameTags::camera); }
  void update() override {
    if (camereObject && camereObject->alive()) transform().lookAt(camereObject->transform().position());
  }
  std::string typeName() const override { return "Lookat"; }

 private:
  pc::GameObject* camereObject = nullptr;
};

}  // namespace game
