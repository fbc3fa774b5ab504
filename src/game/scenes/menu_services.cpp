/*
 * Creates the advert and leaderboard managers on objects of their own and copies their platform
 * ids out of the settings.
 */
#include "game/scenes/menu_services.h"

#include "game/services/ad_manager.h"
#include "game/services/leaderboard_manager.h"
#include "game/shell/settings.h"

namespace game {

void buildGameWideServices(pc::Engine& engine) {
  Settings& s = settings(engine);
  auto* ads = engine.createObject("AdManager")->addComponent<AdManager>();
  // The tag is spelled differently from the object's name, so a lookup by tag needs "AdsManager"
  // and one by name "AdManager".
  ads->gameObject()->setTag("AdsManager");
  ads->bannerKey_Android = s.get(setting::adBannerUnitId);
  ads->intersitialKey_Android = s.get(setting::adInterstitialUnitId);
  ads->rewardedVideoKey_Android = s.get(setting::adRewardedUnitId);
  ads->bannerkey_iOS = ads->intersitialKey_iOS = ads->rewardedVideoKey_iOS = "unused-on-this-platform";

  auto* lb = engine.createObject("LeaderboardManager")->addComponent<LeaderboardManager>();
  lb->leaderboardIDAndroid_Endless = s.get(setting::leaderboardEndlessId);
  lb->leaderboardIDAndroid_Multiplayer = s.get(setting::leaderboardMultiplayerId);
}

}  // namespace game
