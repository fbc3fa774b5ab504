#pragma once
// The reward pop-up (shown after a rating or a share): the pattern alone.
#include "game/progression/popup.h"

namespace game {

class RewardUI final : public Popup {
 public:
  RewardUI() : Popup("RewardAnimation", "RewardAnimationBack") {
    registerMethod("onHomeButton", [this] { onHomeButton(); });
  }
  void onHomeButton() { closePopup(); }
  std::string typeName() const override { return "RewardUI"; }
};

}  // namespace game
