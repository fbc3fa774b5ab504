#pragma once
// The landing marker of a green belt: remembers whether the player's chicken has landed there.
#include "engine/object.h"

namespace game {

class PlayerPosition final : public pc::Behaviour {
 public:
  bool isEntered = false;
  std::string typeName() const override { return "PlayerPosition"; }
};

}  // namespace game
