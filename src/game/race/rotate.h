#pragma once
// A spinning pickup: collected (with its effect left behind) when the player's chicken touches it.
#include "engine/engine.h"

namespace game {

class Rotate final : public pc::Behaviour {
 public:
  pc::Prefab particlesObject;

  void start() override;
  void update() override;
  void onTriggerEnter(pc::Collider& other) override;
  std::string typeName() const override { return "Rotate"; }
};

}  // namespace game
