#pragma once
// The game's own advertising provider: it fills requests at a configurable rate and plays
// full-screen adverts of the game itself (an interstitial card and a rewarded video with a
// countdown and a close button), so early closes, completed videos and failed loads all
// happen for real. Tests can script what the next video does.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/random.h"
#include "game/services/ad_provider.h"

namespace game {

enum class AdOutcome {
  Rewarded,     // the next shown video plays to its end, pays, then closes itself
  ClosedEarly,  // the next shown video is closed before its reward
  FailedToLoad  // the current video is dropped unloaded and the next load fails
};

class LocalAdvertView;

class LocalAdProvider final : public AdProvider, public std::enable_shared_from_this<LocalAdProvider> {
 public:
  enum class View { Person, WatchToEnd, CloseEarly };
  struct RequestRecord {
    std::string kind;  // "banner", "interstitial", "rewarded"
    std::string unitId;
    AdRequest request;
  };

  LocalAdProvider(pc::Engine& engine, double fillRate = 1.0, float rewardedSeconds = 5.f);

  void initialize(std::function<void()> onInitialized) override;
  void setiOSAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
  std::shared_ptr<BannerAd> createBanner(const std::string& unitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
  std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) override;

  // Share of loads that succeed (0 to 1).
  void setFillRate(double rate);
  double fillRate() const { return fillRate_; }
  void setRewardedSeconds(float s) { rewardedSeconds_ = s; }
  float rewardedSeconds() const { return rewardedSeconds_; }
  // Scripts the next rewarded video (see AdOutcome).
  void setNextOutcome(AdOutcome outcome);
  // The next `n` loads of any kind fail, whatever the fill rate.
  void failNextLoads(int n) { failLoads_ += n; }
  // The current rewarded video stops being loaded (as an expired one would).
  void dropLoadedVideo();

  bool initialized() const { return initialized_; }
  bool pauseOnBackground() const { return pauseOnBackground_; }
  const std::vector<RequestRecord>& requests() const { return requests_; }
  int shownInterstitials() const { return shownInterstitials_; }
  int shownRewarded() const { return shownRewarded_; }
  // The full-screen advert on screen (its root object), or null.
  pc::GameObject* showingAdvert() const;
  // Presses the showing advert's close button; false when none shows.
  bool closeShowingAdvert();

  // Used by the ads: decides one load now and reports it at the next frame.
  void decideLoad(const std::string& kind, const std::string& unitId, const AdRequest& r,
                  std::function<void(bool)> done);
  View takeNextView();
  pc::Engine& engine() { return engine_; }
  void advertShown(LocalAdvertView* view);

 private:
  pc::Engine& engine_;
  double fillRate_;
  float rewardedSeconds_;
  pc::Random random_{0xad5eed};  // its own draws: adverts never disturb the game's sequence
  bool initialized_ = false;
  bool pauseOnBackground_ = false;
  int failLoads_ = 0;
  std::deque<View> views_;
  std::weak_ptr<RewardedAd> latestRewarded_;
  std::vector<RequestRecord> requests_;
  int shownInterstitials_ = 0;
  int shownRewarded_ = 0;
  pc::Ref<LocalAdvertView> showing_;
};

// The provider the engine carries, created with the settings on first use.
LocalAdProvider& localAdProvider(pc::Engine& engine);

}  // namespace game
