#pragma once
// A camera that closes a fixed fraction of the way to its goal position and aim every frame.
#include "engine/engine.h"

namespace game {

class FollowCam final : public pc::Behaviour {
 public:
  pc::GameObject* CameraGoalPosition = nullptr;
  pc::GameObject* CameraGoalLookAt = nullptr;
  pc::Vec3 CameraCurrentLookAt;
  float MovementDividor = 10.f;
  float LookAtDividor = 10.f;

  void lateUpdate() override {
    if (!CameraGoalPosition || !CameraGoalLookAt) return;
    pc::Transform& t = transform();
    t.setPosition(t.position() + (CameraGoalPosition->transform().position() - t.position()) / MovementDividor);
    CameraCurrentLookAt += (CameraGoalLookAt->transform().position() - CameraCurrentLookAt) / LookAtDividor;
    t.lookAt(CameraCurrentLookAt);
  }
  std::string typeName() const override { return "FollowCam"; }
};

}  // namespace game
