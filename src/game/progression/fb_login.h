#pragma once
// The social pop-up: log in to the social network, share the store link (1000 coins for
// every successful share), invite friends, or dismiss it with the later button.
#include <string>

#include "engine/ui.h"
#include "game/progression/popup.h"
#include "game/services/social_network.h"

namespace game {

class FBLogin final : public Popup {
 public:
  static constexpr int kShareReward = 1000;

  int coins = 0;
  pc::Label* coinsText = nullptr;
  pc::GameObject* shareButtonObject = nullptr;
  pc::GameObject* coinsAchievementUI = nullptr;

  FBLogin();
  void facebookLogin();
  void AuthCallback(const SocialLoginResult& result);
  void facebookLogout();
  void facebookShare();
  void ShareCallback(const SocialShareResult& result);
  void fbRequest();
  void onLaterButton();

  void awake() override;
  std::string typeName() const override { return "FBLogin"; }

 private:
  void setSharePressable(bool on);
  SocialNetwork* social_ = nullptr;
};

}  // namespace game
