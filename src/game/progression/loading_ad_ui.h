#pragma once
// The advert-loading pop-up (the store's waiting and failure notices): the pattern alone.
#include "game/progression/popup.h"

namespace game {

class LoadingAdUI final : public Popup {
 public:
  LoadingAdUI() : Popup("RewardAnimation", "RewardAnimationBack") {
    registerMethod("onHomeButton", [this] { onHomeButton(); });
  }
  void onHomeButton() { closePopup(); }
  std::string typeName() const override { return "LoadingAdUI"; }
};

}  // namespace game
