#pragma once
// A camera that keeps its starting offset to an object, smoothed every physics step.
#include "engine/engine.h"

namespace game {

// Spherical interpolation of two points taken as vectors: direction and length separately.
pc::Vec3 slerpVectors(pc::Vec3 a, pc::Vec3 b, float t);

class PlayerFollow final : public pc::Behaviour {
 public:
  pc::GameObject* PlayerTransform = nullptr;
  float SmoothFactor = 0.5f;
  bool LookAtPlayer = false;

  void rotatePlayer() {}
  void start() override;
  void fixedUpdate() override;
  std::string typeName() const override { return "PlayerFollow"; }

 private:
  pc::Vec3 _cameraOffset;
};

}  // namespace game
