#pragma once
// The rate-us pop-up: rating opens the store listing and pays 1500 coins; later starts the
// menu's opening count again.
#include <string>

#include "engine/ui.h"
#include "game/progression/popup.h"

namespace game {

class RateUs final : public Popup {
 public:
  static constexpr int kRateReward = 1500;

  int coins = 0;
  pc::Label* coinsText = nullptr;
  pc::Label* rewardCoinsText = nullptr;
  pc::GameObject* achievementObject = nullptr;

  RateUs();
  void onRateUsButton();
  void onLaterButton();
  std::string typeName() const override { return "RateUs"; }

 protected:
  void onShown() override;
};

}  // namespace game
