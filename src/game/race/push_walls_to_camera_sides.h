/*
 * Works out the chosen side or upper corner from the camera's orthographic size and aspect and
 * moves the object there; later changes to the camera or the offsets have no effect.
 */
#pragma once
// Pins its object to an edge of the orthographic main camera's view, once at start.
#include "engine/components.h"
#include "engine/engine.h"
#include "game/shell/game_tags.h"

namespace game {

class PushWallsToCameraSides final : public pc::Behaviour {
 public:
  enum class ScreenEdge { LEFT = 0, RIGHT = 1, TOP = 2, BOTTOM = 3, TOPLEFT = 4, TOPRIGHT = 5 };
  ScreenEdge screenEdge = ScreenEdge::LEFT;
  float xOffset = 0, yOffset = 0;

  void start() override {
    auto* camObj = engine().findWithTag(kMainCameraTag);
    camera = camObj ? camObj->getComponent<pc::Camera>() : nullptr;
    if (!camera) return;
    // The orthographic size is half the view's height, so a * h is half its width. Both count from
    // the world origin, so the camera is taken to stand at x = 0, y = 0.
    float h = camera->orthographicSize, a = camera->aspect();
    newPosition = transform().position();
    switch (screenEdge) {
      // With h = 5, a = 0.5 and xOffset = 0.2, LEFT gives -2.3 and RIGHT 2.7: a positive offset
      // moves inwards on the left but outwards on the right.
      case ScreenEdge::LEFT: newPosition.x = xOffset - a * h; break;
      case ScreenEdge::RIGHT: newPosition.x = a * h + xOffset; break;
      case ScreenEdge::TOP: newPosition.y = h + yOffset; break;
      case ScreenEdge::BOTTOM: newPosition.y = yOffset - h; break;
      case ScreenEdge::TOPLEFT:
        newPosition.x = xOffset - a * h;
        newPosition.y = h + yOffset;
        break;
      case ScreenEdge::TOPRIGHT:
        newPosition.x = a * h + xOffset;
        newPosition.y = h + yOffset;
        break;
    }
    transform().setPosition(newPosition);
  }
  std::string typeName() const override { return "PushWallsToCameraSides"; }

 private:
  pc::Vec3 newPosition;
  pc::Camera* camera = nullptr;
};

}  // namespace game
