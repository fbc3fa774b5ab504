#pragma once
// Spins a badge about its own x axis, a fixed angle per frame.
#include "engine/engine.h"

namespace game {

class RotateBadge final : public pc::Behaviour {
 public:
  void update() override { transform().rotate(pc::Vec3{-3, 0, 0}); }
  std::string typeName() const override { return "RotateBadge"; }
};

}  // namespace game
