#pragma once
// The advertising SDK as the game sees it: banners, interstitials and rewarded videos built
// from unit ids and loaded with requests that carry extra key-value parameters. Every callback
// (initialisation, load results, reward, close) arrives on the main thread; an implementation
// whose SDK reports on another thread hands the event over with pc::Engine::post first.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace game {

// One ad request: extra parameters such as "npa" = "1" (non-personalised adverts).
struct AdRequest {
  std::map<std::string, std::string> extras;
};

// Builds a request: start empty, add extras, build.
class AdRequestBuilder {
 public:
  AdRequestBuilder& addExtra(const std::string& key, const std::string& value) {
    request_.extras[key] = value;
    return *this;
  }
  AdRequest build() const { return request_; }

 private:
  AdRequest request_;
};

enum class AdSize { SmartBanner };
enum class AdPosition { Top, Bottom };

// What a rewarded video pays, as the SDK reports it.
struct AdReward {
  std::string type = "reward";
  double amount = 1;
};

class BannerAd {
 public:
  virtual ~BannerAd() = default;
  virtual void load(const AdRequest& request) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool isShown() const = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void load(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // Shows it full screen; does nothing unless loaded.
  virtual void show() = 0;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  // Handlers, attached when the video is created; a video being shown keeps them.
  std::function<void(RewardedAd& sender, const AdReward& reward)> onUserEarnedReward;
  std::function<void(RewardedAd& sender)> onAdClosed;
  std::function<void(RewardedAd& sender, const std::string& error)> onAdFailedToLoad;

  virtual void load(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // Shows it full screen; does nothing unless loaded.
  virtual void show() = 0;
};

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  // Starts the SDK; `onInitialized` runs on the main thread during the next frame.
  virtual void initialize(std::function<void()> onInitialized) = 0;
  // Whether the app pauses while a full-screen advert shows (honoured on iOS only).
  virtual void setiOSAppPauseOnBackground(bool pause) = 0;
  virtual std::shared_ptr<BannerAd> createBanner(const std::string& unitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
  virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) = 0;
};

}  // namespace game
