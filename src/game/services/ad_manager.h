#pragma once
// The game-wide advertising manager: keeps one interstitial and one rewarded video loaded
// ahead of need, shows them on request, and turns a watched rewarded video into its reward
// (coins or power-ups for the store, or a revive for the race).
#include <functional>
#include <memory>
#include <string>

#include "engine/object.h"
#include "game/services/ad_provider.h"

namespace game {

// The store as a rewarded video's outcome reaches it: the store pop-up registers itself here
// while it is in the scene (AdManager::storeView), so the advert service needs no store header.
class AdStoreView {
 public:
  virtual ~AdStoreView() = default;
  // The balance and power-up counts changed: show them again.
  virtual void setValues() = 0;
  // The video the store waits on closed without a reward.
  virtual void disableAdLoadingWaiting() = 0;
  // The next video could not be loaded while the store waits on one.
  virtual void showAdLoadingFailed() = 0;
};

class AdManager final : public pc::Behaviour {
 public:
  static AdManager* instance;
  static AdStoreView* storeView;  // the store pop-up in the scene, if any

  std::shared_ptr<BannerAd> bannerView;
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedAd> rewardedAd;
  std::string bannerKey_Android, intersitialKey_Android, rewardedVideoKey_Android;
  std::string bannerkey_iOS, intersitialKey_iOS, rewardedVideoKey_iOS;  // declared for iOS; no request uses them

  // The race registers what a revive video's outcome does (GamePlay.resetPlayerAfterRevive and
  // GamePlay.showAllPlayerStatsAtGameOver); the hooks go quiet once `owner` is destroyed.
  void setReviveHandlers(pc::LifeToken owner, std::function<void()> resetPlayerAfterRevive,
                         std::function<void()> showAllPlayerStatsAtGameOver);

  AdManager();
  void RequestBanner();
  void ShowBannerViewNow();
  // Hides the banner (it is kept).
  void destroyBanner();
  void RequestInterstitial();
  // Shows the interstitial when one is loaded, then requests the next.
  void ShowInterstitial();
  void showthinter() { ShowInterstitial(); }
  void RequestRewardedVideo();
  // Shows the rewarded video when one is loaded; always requests the next.
  void ShowRewardedVideo();
  void HandleUserEarnedReward(RewardedAd& sender, const AdReward& reward);
  void HandleRewardedAdClosed(RewardedAd& sender);
  void HandleRewardBasedVideoFailedToLoad(RewardedAd& sender, const std::string& error);
  // An empty request, non-personalised ("npa" = "1") unless "agreedprivacy" is 1.
  AdRequest buildRequest() const;

  AdProvider* provider() const { return provider_; }

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "AdManager"; }

 private:
  void reviveGranted();
  void reviveNotGranted();
  AdProvider* provider_ = nullptr;
  pc::LifeToken reviveOwner_;
  std::function<void()> resetPlayerAfterRevive_, showAllPlayerStatsAtGameOver_;
  // The rewarded video on screen until its close arrives: the pending flags wait for its
  // outcome, so a failed load of the next video meanwhile leaves them alone.
  const RewardedAd* showingRewarded_ = nullptr;
};

// The advertising provider the engine carries: one set by the app, or the local one.
AdProvider& adProvider(pc::Engine& engine);

}  // namespace game
