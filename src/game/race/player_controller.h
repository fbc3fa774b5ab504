#pragma once
// A free walking controller driven by the joystick or keyboard axes, relative to the camera.
#include "engine/components.h"
#include "engine/engine.h"

namespace game {

class PlayerController final : public pc::Behaviour {
 public:
  pc::Animator* _animator = nullptr;
  pc::CharacterController* _characterController = nullptr;
  float Speed = 5.f;
  float RotationSpeed = 240.f;
  float Gravity = 20.f;
  pc::Vec3 _moveDir;

  void start() override;
  void update() override;
  std::string typeName() const override { return "PlayerController"; }
};

}  // namespace game
