#pragma once
// Marks a coin pickup; it has no behaviour of its own.
#include "engine/object.h"

namespace game {

class Coins final : public pc::Behaviour {
 public:
  std::string typeName() const override { return "Coins"; }
};

}  // namespace game
