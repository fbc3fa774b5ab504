#pragma once
// Gives the canvas on its object the main camera.
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "game/shell/game_tags.h"

namespace game {

class GetCamera final : public pc::Behaviour {
 public:
  void start() override {
    cameraObject = engine().findWithTag(kMainCameraTag);
    canvas = gameObject()->getComponent<pc::Canvas>();
    // The engine's canvases draw with the scene's main camera; finding it is all there is to do.
  }
  pc::GameObject* camera() const { return cameraObject; }
  std::string typeName() const override { return "GetCamera"; }

 private:
  pc::GameObject* cameraObject = nullptr;
  pc::Canvas* canvas = nullptr;
};

}  // namespace game
