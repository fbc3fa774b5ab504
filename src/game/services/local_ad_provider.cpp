/*
 * Plays the part of an advert SDK inside the game: ad objects ask the provider whether a load
 * succeeds, and full-screen ones build a LocalAdvertView when shown. Load answers are posted to
 * the engine, so callers see them after load() has returned. Scripted outcomes sit in the
 * provider, as a queue for shown videos and a counter for failed loads. Ads own the provider
 * through shared pointers, while the provider keeps only a weak pointer to the latest rewarded
 * video, so neither side keeps the other alive in a circle.
 */
#include "game/services/local_ad_provider.h"

#include "game/services/local_advert_view.h"
#include "game/shell/settings.h"

namespace game {

namespace {

// Draws nothing: show() and hide() only flip the flag, whether or not a load succeeded. A load
// still goes through decideLoad, so it is recorded and can use up a forced failure.
class LocalBanner final : public BannerAd {
 public:
  LocalBanner(std::shared_ptr<LocalAdProvider> p, std::string unit) : provider_(std::move(p)), unit_(std::move(unit)) {}
  void load(const AdRequest& r) override {
    // The callback does nothing but must exist, because decideLoad calls it without checking for
    // an empty function.
    provider_->decideLoad("banner", unit_, r, [](bool) {});
  }
  void show() override { shown_ = true; }
  void hide() override { shown_ = false; }
  bool isShown() const override { return shown_; }

 private:
  std::shared_ptr<LocalAdProvider> provider_;
  std::string unit_;
  bool shown_ = false;
};

class LocalInterstitial final : public InterstitialAd, public std::enable_shared_from_this<LocalInterstitial> {
 public:
  LocalInterstitial(std::shared_ptr<LocalAdProvider> p, std::string unit)
      : provider_(std::move(p)), unit_(std::move(unit)) {}
  void load(const AdRequest& r) override {
    // The posted answer holds the ad weakly, so an ad released before the answer arrives is not
    // kept alive and the answer is dropped.
    std::weak_ptr<LocalInterstitial> self = shared_from_this();
    provider_->decideLoad("interstitial", unit_, r, [self](bool ok) {
      if (auto s = self.lock()) s->loaded_ = ok;
    });
  }
  bool isLoaded() const override { return loaded_; }
  void show() override {
    if (!loaded_) return;
    loaded_ = false;  // an advert is shown once
    auto* view = LocalAdvertView::build(provider_->engine(), false, 0);
    provider_->advertShown(view);
  }

 private:
  std::shared_ptr<LocalAdProvider> provider_;
  std::string unit_;
  bool loaded_ = false;
};

class LocalRewarded final : public RewardedAd, public std::enable_shared_from_this<LocalRewarded> {
 public:
  LocalRewarded(std::shared_ptr<LocalAdProvider> p, std::string unit)
      : provider_(std::move(p)), unit_(std::move(unit)) {}
  void load(const AdRequest& r) override {
    std::weak_ptr<LocalRewarded> self = shared_from_this();
    provider_->decideLoad("rewarded", unit_, r, [self](bool ok) {
      auto s = self.lock();
      if (!s) return;
      // Set before the failure handler runs, so the handler sees isLoaded() as false and may start
      // a new load. A failed reload also clears an earlier success.
      s->loaded_ = ok;
      if (!ok && s->onAdFailedToLoad) s->onAdFailedToLoad(*s, "No fill");
    });
  }
  bool isLoaded() const override { return loaded_; }
  void drop() { loaded_ = false; }
  void show() override {
    if (!loaded_) return;
    loaded_ = false;
    // Taken only once a loaded video really shows, so a show() without a load does not use up a
    // scripted outcome.
    LocalAdProvider::View how = provider_->takeNextView();
    // build() already runs one update, before the flags and handlers below are set. A scripted
    // early close therefore happens in a later update, when onClosed is attached.
    auto* view = LocalAdvertView::build(provider_->engine(), true, provider_->rewardedSeconds());
    view->autoCloseAfterReward = how == LocalAdProvider::View::WatchToEnd;
    view->closeAtOnce = how == LocalAdProvider::View::CloseEarly;
    // The view keeps this video (and the handlers attached to it) alive until it closes.
    auto self = shared_from_this();
    view->onReward = [self] {
      if (self->onUserEarnedReward) self->onUserEarnedReward(*self, AdReward{});
    };
    view->onClosed = [self] {
      if (self->onAdClosed) self->onAdClosed(*self);
    };
    provider_->advertShown(view);
  }

 private:
  std::shared_ptr<LocalAdProvider> provider_;
  std::string unit_;
  bool loaded_ = false;
};

}  // namespace

LocalAdProvider::LocalAdProvider(pc::Engine& engine, double fillRate, float rewardedSeconds)
    : engine_(engine), rewardedSeconds_(rewardedSeconds) {
  setFillRate(fillRate);
}

// Clamps to 0..1: 1.5 becomes 1 and -0.2 becomes 0.
void LocalAdProvider::setFillRate(double rate) { fillRate_ = rate < 0 ? 0 : (rate > 1 ? 1 : rate); }

void LocalAdProvider::initialize(std::function<void()> onInitialized) {
  initialized_ = true;
  if (onInitialized) engine_.post(std::move(onInitialized));
}

std::shared_ptr<BannerAd> LocalAdProvider::createBanner(const std::string& unitId, AdSize, AdPosition) {
  return std::make_shared<LocalBanner>(shared_from_this(), unitId);
}

std::shared_ptr<InterstitialAd> LocalAdProvider::createInterstitial(const std::string& unitId) {
  return std::make_shared<LocalInterstitial>(shared_from_this(), unitId);
}

// Only the newest rewarded ad is remembered, so dropLoadedVideo() cannot reach one created before
// it.
std::shared_ptr<RewardedAd> LocalAdProvider::createRewarded(const std::string& unitId) {
  auto ad = std::make_shared<LocalRewarded>(shared_from_this(), unitId);
  latestRewarded_ = ad;
  return ad;
}

// Video outcomes queue up and are used in order, one for each video shown. FailedToLoad skips the
// queue: it unloads the current video now and fails the next load of any kind, so a banner loaded
// first would use it up.
void LocalAdProvider::setNextOutcome(AdOutcome outcome) {
  switch (outcome) {
    case AdOutcome::Rewarded: views_.push_back(View::WatchToEnd); break;
    case AdOutcome::ClosedEarly: views_.push_back(View::CloseEarly); break;
    case AdOutcome::FailedToLoad:
      dropLoadedVideo();
      failLoads_ += 1;
      break;
  }
}

void LocalAdProvider::dropLoadedVideo() {
  // The cast holds because createRewarded() is the only place that sets latestRewarded_, and it
  // always stores a LocalRewarded.
  if (auto ad = latestRewarded_.lock()) static_cast<LocalRewarded&>(*ad).drop();
}

// With nothing scripted the answer is Person, which sets neither view flag and leaves closing to
// the button.
LocalAdProvider::View LocalAdProvider::takeNextView() {
  if (views_.empty()) return View::Person;
  View v = views_.front();
  views_.pop_front();
  return v;
}

// The outcome is fixed now, so changing the fill rate or calling failNextLoads() afterwards does
// not alter a pending answer. Forced failures come first and use no random draw, nor do rates of 0
// and 1. At a rate of 0.25, a draw of 0.1 fills and 0.6 does not.
void LocalAdProvider::decideLoad(const std::string& kind, const std::string& unitId, const AdRequest& r,
                                 std::function<void(bool)> done) {
  requests_.push_back({kind, unitId, r});
  bool ok;
  if (failLoads_ > 0) {
    --failLoads_;
    ok = false;
  } else {
    ok = fillRate_ >= 1 || (fillRate_ > 0 && random_.value() < fillRate_);
  }
  // A load answers a frame later, on the main thread, as an SDK's would.
  engine_.post([done = std::move(done), ok] { done(ok); });
}

void LocalAdProvider::advertShown(LocalAdvertView* view) {
  if (view->rewarded)
    ++shownRewarded_;
  else
    ++shownInterstitials_;
  showing_ = view;
}

// Checks closed() as well as the Ref, so an advert stops counting as soon as close() has run.
pc::GameObject* LocalAdProvider::showingAdvert() const {
  auto* v = showing_.get();
  return v && !v->closed() ? v->gameObject() : nullptr;
}

bool LocalAdProvider::closeShowingAdvert() {
  auto* v = showing_.get();
  if (!v || v->closed()) return false;
  // Clicking the button takes the same path as a player's press. Without a button the comma
  // expression closes the view directly and yields true.
  return v->closeButton ? v->closeButton->click() : (v->close(), true);
}

// Settings are read only when the provider is created; later changes need setFillRate() or
// setRewardedSeconds().
LocalAdProvider& localAdProvider(pc::Engine& engine) {
  if (auto* p = engine.service<LocalAdProvider>()) return *p;
  Settings& s = settings(engine);
  auto p = std::make_shared<LocalAdProvider>(engine, s.get(setting::adFillRate),
                                             static_cast<float>(s.get(setting::adRewardedSeconds)));
  engine.setService<LocalAdProvider>(p);
  return *p;
}

}  // namespace game
