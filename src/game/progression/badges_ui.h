#pragma once
// The badges pop-up (the rank crowns explained): static content and the pattern alone.
#include "game/progression/popup.h"

namespace game {

class BadgesUI final : public Popup {
 public:
  BadgesUI() : Popup("BadgesAnimation", "BadgesAnimationBack") {
    registerMethod("onBackButton", [this] { onBackButton(); });
  }
  void onBackButton() { closePopup(); }
  std::string typeName() const override { return "BadgesUI"; }
};

}  // namespace game
