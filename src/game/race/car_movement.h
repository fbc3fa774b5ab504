#pragma once
// A simple mover for decorative traffic: drives along its forward axis forever.
#include "engine/engine.h"

namespace game {

class CarMovement final : public pc::Behaviour {
 public:
  enum class CarSide { right = 0, left = 1, none = 2 };
  float movementSpeed = 0;
  CarSide carSide = CarSide::none;

  void start() override;
  void update() override;
  std::string typeName() const override { return "CarMovement"; }
};

}  // namespace game
