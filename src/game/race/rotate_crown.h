#pragma once
// Spins a crown about its own vertical axis, a fixed angle per frame.
#include "engine/engine.h"

namespace game {

class RotateCrown final : public pc::Behaviour {
 public:
  void update() override { transform().rotate(pc::Vec3{0, -2, 0}); }
  std::string typeName() const override { return "RotateCrown"; }
};

}  // namespace game
