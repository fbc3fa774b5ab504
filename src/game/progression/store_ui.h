#pragma once
// The store pop-up: the coin balance and both power-up stocks, a purchase of one speed or
// shield power-up for coins, and three rewarded videos (coins, shield, speed).
#include <array>

#include "engine/ui.h"
#include "game/progression/popup.h"
#include "game/services/ad_manager.h"

namespace game {

class StoreUI final : public Popup, public AdStoreView {
 public:
  static constexpr int kPowerupPrice = 1000;
  static StoreUI* instance;

  int coins = 0;
  pc::Label* coinsText = nullptr;
  std::array<pc::Label*, 2> speedPowerupText{};
  std::array<pc::Label*, 2> shieldPowerupText{};
  pc::GameObject* adLoadingWaitingObject = nullptr;
  pc::GameObject* adLoadingFailedObject = nullptr;

  StoreUI();
  void onSpeedPowerupButton();
  void onShieldPowerupButton();
  void watchVideoCoins();
  void onShieldVideoButton();
  void onSpeedVideoButton();
  void onHomeButton() { closePopup(); }
  // Refreshes the balance and both stocks from the profile after a reward.
  void setValues() override;
  void disableAdLoadingWaiting() override;
  // A video could not be loaded: the waiting indicator gives way to the failure notice.
  void showAdLoadingFailed() override;

  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "StoreUI"; }

 protected:
  void onShown() override;

 private:
  void buy(const char* key, std::array<pc::Label*, 2>& labels);
  void startVideo(bool& flag);
  void showAdLoadingWaiting();
};

}  // namespace game
