#pragma once
// The pop-up shown when an achievement is collected: the pattern alone.
#include "game/progression/popup.h"

namespace game {

class AchievementShowUI final : public Popup {
 public:
  AchievementShowUI() : Popup("AchievementShowAnimation", "AchievementShowAnimationBack") {
    registerMethod("onBackButton", [this] { onBackButton(); });
  }
  void onBackButton() { closePopup(); }
  std::string typeName() const override { return "AchievementShowUI"; }
};

}  // namespace game
