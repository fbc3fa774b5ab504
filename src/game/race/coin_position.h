#pragma once
// The flying coin: travels to the coin counter's place and disappears 4 seconds after it began.
#include "engine/components.h"
#include "engine/engine.h"
#include "game/shell/game_tags.h"

namespace game {

class CoinPosition final : public pc::Behaviour {
 public:
  void start() override {
    coinPosition = engine().findWithTag(GameTags::coinPosition);
    if (coinPosition) pc::tweenMoveTo(*gameObject(), coinPosition->transform().position(), 2.f);
    engine().destroy(gameObject(), 4.f);
  }
  std::string typeName() const override { return "CoinPosition"; }

 private:
  pc::GameObject* coinPosition = nullptr;
};

}  // namespace game
