/*
 * Runs adverts as a cycle of request, show and request again, and settles what the player was
 * waiting for when a rewarded video ends. The purpose of a video is carried by GameManager's
 * pending flags (coins, shield, speed or revive). The reward, close and load-failure handlers read
 * a flag, clear it and then tell the store or the race. Clearing on reward keeps the close that
 * follows from counting as a refusal. Requests do nothing until start() has set the provider, and
 * provider callbacks check a Ref because the manager may be gone when they arrive.
 */
#include "game/services/ad_manager.h"

#include "engine/engine.h"
#include "game/services/local_ad_provider.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"

namespace game {

AdManager* AdManager::instance = nullptr;
AdStoreView* AdManager::storeView = nullptr;

namespace {
constexpr const char* kTag = "AdManager";
constexpr int kCoinsVideoReward = 250;
constexpr const char* kAgreedPrivacy = "agreedprivacy";

void addInt(pc::ProfileStore& p, const std::string& key, int delta) { p.setInt(key, p.getInt(key) + delta); }

AdStoreView* store() { return AdManager::storeView; }
}  // namespace

// A provider registered earlier wins. Otherwise the local one becomes the engine's service, with
// ownership shared through shared_from_this(), so later calls find the same object in the first
// branch.
AdProvider& adProvider(pc::Engine& engine) {
  if (auto* p = engine.service<AdProvider>()) return *p;
  LocalAdProvider& local = localAdProvider(engine);
  engine.setService<AdProvider>(std::shared_ptr<AdProvider>(local.shared_from_this()));
  return local;
}

AdManager::AdManager() {
  registerMethod("RequestBanner", [this] { RequestBanner(); });
  registerMethod("ShowBannerViewNow", [this] { ShowBannerViewNow(); });
  registerMethod("destroyBanner", [this] { destroyBanner(); });
  registerMethod("RequestInterstitial", [this] { RequestInterstitial(); });
  registerMethod("ShowInterstitial", [this] { ShowInterstitial(); });
  registerMethod("showthinter", [this] { showthinter(); });
  registerMethod("RequestRewardedVideo", [this] { RequestRewardedVideo(); });
  registerMethod("ShowRewardedVideo", [this] { ShowRewardedVideo(); });
}

// The first manager becomes the instance and a later copy is destroyed. The rest of awake() still
// runs for the copy, which is why start() compares `instance` again before it touches the
// provider.
void AdManager::awake() {
  if (!instance) {
    instance = this;
  } else {
    engine().destroy(gameObject());
  }
  gameObject()->dontDestroyOnLoad();
  engine().profile().setInt(kAgreedPrivacy, 1);
}

void AdManager::start() {
  if (instance != this) return;
  provider_ = &adProvider(engine());
  provider_->setiOSAppPauseOnBackground(true);
  engine().time().setTargetFrameRate(60);
  pc::Ref<AdManager> self(this);
  provider_->initialize([self] {
    if (auto* m = self.get()) {
      m->RequestInterstitial();
      m->RequestRewardedVideo();
    }
  });
}

// The comparison keeps a duplicate's destruction from clearing the survivor's pointer.
void AdManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

// All three values are replaced together, so a new race's owner never guards an earlier race's
// callbacks.
void AdManager::setReviveHandlers(pc::LifeToken owner, std::function<void()> resetPlayerAfterRevive,
                                  std::function<void()> showAllPlayerStatsAtGameOver) {
  reviveOwner_ = std::move(owner);
  resetPlayerAfterRevive_ = std::move(resetPlayerAfterRevive);
  showAllPlayerStatsAtGameOver_ = std::move(showAllPlayerStatsAtGameOver);
}

// The owner token is tested first because the callback may reach into a race that was unloaded
// while the video played.
void AdManager::reviveGranted() {
  if (reviveOwner_ && reviveOwner_->alive && resetPlayerAfterRevive_) resetPlayerAfterRevive_();
}

void AdManager::reviveNotGranted() {
  if (reviveOwner_ && reviveOwner_->alive && showAllPlayerStatsAtGameOver_) showAllPlayerStatsAtGameOver_();
}

AdRequest AdManager::buildRequest() const {
  AdRequestBuilder b;
  if (engine().profile().getInt(kAgreedPrivacy) != 1) b.addExtra("npa", "1");
  return b.build();
}

void AdManager::RequestBanner() {
  if (!provider_) return;
  bannerView = provider_->createBanner(bannerKey_Android, AdSize::SmartBanner, AdPosition::Bottom);
  bannerView->load(buildRequest());
}

void AdManager::ShowBannerViewNow() {
  if (bannerView) bannerView->show();
}

void AdManager::destroyBanner() {
  if (bannerView) bannerView->hide();
}

void AdManager::RequestInterstitial() {
  if (!provider_) return;
  interstitial = provider_->createInterstitial(intersitialKey_Android);
  interstitial->load(buildRequest());
}

void AdManager::ShowInterstitial() {
  engine().log().info(kTag, "show inter");
  // The loaded check also guards the request below, which would otherwise replace an interstitial
  // that is still loading.
  if (!interstitial || !interstitial->isLoaded()) return;
  interstitial->show();
  RequestInterstitial();
}

// Each request makes a new video object with its own handlers. They are attached before load(), so
// a failure reported at once is not missed.
void AdManager::RequestRewardedVideo() {
  if (!provider_) return;
  rewardedAd = provider_->createRewarded(rewardedVideoKey_Android);
  pc::Ref<AdManager> self(this);
  rewardedAd->onUserEarnedReward = [self](RewardedAd& s, const AdReward& r) {
    if (auto* m = self.get()) m->HandleUserEarnedReward(s, r);
  };
  rewardedAd->onAdClosed = [self](RewardedAd& s) {
    if (auto* m = self.get()) m->HandleRewardedAdClosed(s);
  };
  rewardedAd->onAdFailedToLoad = [self](RewardedAd& s, const std::string& e) {
    if (auto* m = self.get()) m->HandleRewardBasedVideoFailedToLoad(s, e);
  };
  rewardedAd->load(buildRequest());
}

void AdManager::ShowRewardedVideo() {
  if (rewardedAd && rewardedAd->isLoaded()) {
    // Set before show(), so a callback fired during it already finds the right video. The pointer
    // is only compared and not dereferenced, since the request below replaces rewardedAd.
    showingRewarded_ = rewardedAd.get();
    rewardedAd->show();
  } else
    engine().log().info(kTag, "requesting ad");
  // Runs even when nothing was loaded. The pending flag then stays set, and if this new request
  // fails, its handler clears the flag.
  RequestRewardedVideo();
}

void AdManager::HandleUserEarnedReward(RewardedAd&, const AdReward&) {
  engine().log().info(kTag, "give reward");
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  pc::ProfileStore& p = engine().profile();
  using T = PlayerPrefTag;
  if (gm->isCoinReward) {
    p.setInt(prefKey(T::achievementNumberUnlocked, 8), 1);
    gm->isCoinReward = false;
    // The balance is written before setValues(), so the store can show the new total: 100 coins
    // become 350.
    addInt(p, T::totalCoins, kCoinsVideoReward);
    if (store()) store()->setValues();
  }
  if (gm->isShieldReward) {
    p.setInt(prefKey(T::achievementNumberUnlocked, 9), 1);
    gm->isShieldReward = false;
    addInt(p, T::shieldPowerup, 1);
    if (store()) store()->setValues();
  }
  if (gm->isSpeedReward) {
    p.setInt(prefKey(T::achievementNumberUnlocked, 9), 1);
    gm->isSpeedReward = false;
    addInt(p, T::speedPowerup, 1);
    if (store()) store()->setValues();
  }
  if (gm->isTryingToRevive) {
    // Cleared before the revive runs, so the video's close does not also call reviveNotGranted().
    gm->isTryingToRevive = false;
    reviveGranted();
  }
}

// A flag still set at this point means that no reward arrived for it. The store is told to stop
// waiting, and a pending revive ends in the race's game-over stats.
void AdManager::HandleRewardedAdClosed(RewardedAd& sender) {
  if (showingRewarded_ == &sender) showingRewarded_ = nullptr;
  if (GameManager* gm = GameManager::instance) {
    if (gm->isCoinReward) {
      gm->isCoinReward = false;
      if (store()) store()->disableAdLoadingWaiting();
    }
    if (gm->isTryingToRevive) {
      gm->isTryingToRevive = false;
      reviveNotGranted();
    }
    if (gm->isSpeedReward) {
      gm->isSpeedReward = false;
      if (store()) store()->disableAdLoadingWaiting();
    }
    if (gm->isShieldReward) {
      gm->isShieldReward = false;
      if (store()) store()->disableAdLoadingWaiting();
    }
  }
  engine().log().info(kTag, "Ad closed without completion 1");
  engine().log().info(kTag, "HandleRewardedAdClosed 1 event received");
}

void AdManager::HandleRewardBasedVideoFailedToLoad(RewardedAd& sender, const std::string&) {
  // While a video plays, the flags belong to it: its reward or its close settles them.
  GameManager* gm = showingRewarded_ && showingRewarded_ != &sender ? nullptr : GameManager::instance;
  // Example: video A plays while B, requested behind it, fails to load. showingRewarded_ is A and
  // the sender is B, so gm is null and A's flag survives. With nothing playing, B's failure ends
  // the wait: the flag is cleared and the store or the race is told.
  if (gm) {
    if (gm->isCoinReward) {
      gm->isCoinReward = false;
      if (store()) store()->showAdLoadingFailed();
    }
    if (gm->isTryingToRevive) {
      gm->isTryingToRevive = false;
      reviveNotGranted();
    }
    if (gm->isShieldReward) {
      gm->isShieldReward = false;
      if (store()) store()->showAdLoadingFailed();
    }
    if (gm->isSpeedReward) {
      gm->isSpeedReward = false;
      if (store()) store()->showAdLoadingFailed();
    }
  }
  engine().log().info(kTag, "Ad closed without completion 2");
  engine().log().info(kTag, "HandleRewardedAdClosed 2 event received");
}

}  // namespace game
