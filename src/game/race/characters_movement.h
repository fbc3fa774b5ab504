/*
 * Each update with a touch turns the object by the first touch's x change since the last such
 * update, times rotateSpeedModifier.
 */
#pragma once
// Turns its object about the world's vertical axis by horizontal touch drags.
#include "engine/engine.h"

namespace game {

class CharactersMovement final : public pc::Behaviour {
 public:
  float rotateSpeedModifier = 0.3f;

  void update() override {
    auto& in = engine().input();
    if (in.touchCount() == 0) return;
    touch = in.touches()[0];
    if (touch.phase == pc::Touch::Phase::Moved) {
      float dx = touch.position.x - touchPosition.x;
      rotationY = dx * rotateSpeedModifier;
      transform().rotate(pc::Vec3::up(), rotationY, pc::Transform::Space::World);
    }
    // Stored in every phase, so a new touch sets its own starting point before it moves.
    touchPosition = touch.position;
  }
  std::string typeName() const override { return "CharactersMovement"; }

 private:
  pc::Touch touch;
  float rotationY = 0;
  pc::Vec2 touchPosition;
};

}  // namespace game
