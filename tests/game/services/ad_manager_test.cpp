// Rewarded videos and interstitials through the local provider, with a store and a race hook.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/progression/store_ui.h"
#include "game/scenes/shell_objects.h"
#include "game/services/ad_manager.h"
#include "game/services/local_ad_provider.h"
#include "game/shell/game_manager.h"

namespace game {
namespace {

// Drives AdManager against the local advert provider, with a small hand-built store and counters
// standing in for the race's revive and results handlers. A test picks the outcome of the next
// video, raises a reward flag through a store button or directly on GameManager, and steps the
// engine, because load answers and rewards arrive in later frames. What it then checks is the
// stored profile counts, the flags, the store's indicators and the provider's list of requests.
// SetUp() leaves one interstitial and one rewarded video loaded, which most tests rely on.
class AdManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setCapture(true);
    provider = &localAdProvider(e);
    buildGameWideObjects(e);
    auto* adObj = e.createObject("AdManager");
    ads = adObj->addComponent<AdManager>();
    // The unit ids are set before the first frame runs; the requests made during start carry them,
    // as the first test checks.
    ads->rewardedVideoKey_Android = "unit-rewarded";
    ads->intersitialKey_Android = "unit-inter";

    auto* storeObj = e.createObject("StoreUI");
    store = storeObj->addComponent<StoreUI>();
    store->coinsText = storeObj->addComponent<pc::Label>();
    for (int i = 0; i < 2; ++i) {
      store->speedPowerupText[i] = e.createObject("speed", &storeObj->transform())->addComponent<pc::Label>();
      store->shieldPowerupText[i] = e.createObject("shield", &storeObj->transform())->addComponent<pc::Label>();
    }
    store->adLoadingWaitingObject = e.createObject("waiting", &storeObj->transform());
    store->adLoadingWaitingObject->setActive(false);
    store->adLoadingFailedObject = e.createObject("failed", &storeObj->transform());
    store->adLoadingFailedObject->setActive(false);

    // A bare object is enough here: only its life token is needed to register the handlers.
    auto* race = e.createObject("GamePlay");
    ads->setReviveHandlers(
        race->lifeToken(), [this] { ++revived; }, [this] { ++results; });
    run(3);  // initialise, request both adverts, answer the loads
  }

  void run(int frames) {
    for (int i = 0; i < frames; ++i) e.frame(1 / 60.f);
  }
  // The two spare frames cover the truncation and answers that come a frame late: 2 s runs 122
  // frames.
  void runSeconds(float s) { run(static_cast<int>(s * 60) + 2); }
  GameManager& gm() { return *GameManager::instance; }
  int pref(const std::string& k) { return e.profile().getInt(k); }

  pc::Engine e;
  LocalAdProvider* provider = nullptr;
  AdManager* ads = nullptr;
  StoreUI* store = nullptr;
  int revived = 0, results = 0;
};

TEST_F(AdManagerTest, StartRequestsOneInterstitialAndOneRewardedVideo) {
  // The order matters below: index 0 is the interstitial and index 1 the rewarded video.
  ASSERT_EQ(provider->requests().size(), 2u);
  EXPECT_EQ(provider->requests()[0].kind, "interstitial");
  EXPECT_EQ(provider->requests()[0].unitId, "unit-inter");
  EXPECT_EQ(provider->requests()[1].kind, "rewarded");
  EXPECT_TRUE(provider->pauseOnBackground());
  EXPECT_EQ(pref("agreedprivacy"), 1);
  EXPECT_TRUE(provider->requests()[1].request.extras.empty()) << "consent given: personalised";
  EXPECT_TRUE(ads->rewardedAd->isLoaded());
}

TEST_F(AdManagerTest, RequestsAreNonPersonalisedWithoutConsent) {
  // Consent was already stored as 1 during setup; changing it now shows that it is read again for
  // each request.
  e.profile().setInt("agreedprivacy", 0);
  ads->RequestRewardedVideo();
  EXPECT_EQ(provider->requests().back().request.extras.at("npa"), "1");
}

TEST_F(AdManagerTest, CoinVideoWatchedToTheEndPaysAndRefreshesTheStore) {
  int before = pref("totalCoins");
  // Has to be chosen before the button is pressed, since the press shows the loaded video straight
  // away.
  provider->setNextOutcome(AdOutcome::Rewarded);
  store->watchVideoCoins();
  EXPECT_TRUE(gm().isCoinReward);
  EXPECT_TRUE(store->adLoadingWaitingObject->activeSelf());
  runSeconds(5.2f);
  EXPECT_EQ(pref("totalCoins"), before + 250);
  EXPECT_EQ(pref("achievementNumberUnlocked8"), 1);
  EXPECT_FALSE(gm().isCoinReward);
  EXPECT_EQ(store->coinsText->text, std::to_string(before + 250));
  EXPECT_FALSE(store->adLoadingWaitingObject->activeSelf());
  EXPECT_TRUE(e.log().contains("give reward"));
  // With a scripted Rewarded outcome the advert also closes itself, unlike one left to a person.
  EXPECT_EQ(provider->showingAdvert(), nullptr);
}

TEST_F(AdManagerTest, VideoClosedEarlyPaysNothingAndHidesTheIndicator) {
  int before = pref("totalCoins");
  store->onShieldVideoButton();
  ASSERT_NE(provider->showingAdvert(), nullptr);
  // No outcome was scripted, so the video plays on until it is closed; 2 s is too short to earn
  // the reward.
  runSeconds(2);
  EXPECT_TRUE(provider->closeShowingAdvert());  // the person presses the close button
  run(1);
  EXPECT_EQ(pref("totalCoins"), before);
  EXPECT_EQ(pref("shieldPowerup"), 0);
  EXPECT_EQ(pref("achievementNumberUnlocked9"), 0);
  EXPECT_FALSE(gm().isShieldReward);
  EXPECT_FALSE(store->adLoadingWaitingObject->activeSelf());
  EXPECT_TRUE(e.log().contains("Ad closed without completion 1"));
}

TEST_F(AdManagerTest, PersonWatchingToTheEndIsPaidBeforeClosing) {
  store->onSpeedVideoButton();
  runSeconds(5.2f);
  EXPECT_EQ(pref("speedPowerup"), 1);
  EXPECT_NE(provider->showingAdvert(), nullptr) << "the advert waits for its close button";
  provider->closeShowingAdvert();
  run(1);
  // The reward was paid while the advert was still open, so closing it must not add a second
  // powerup.
  EXPECT_EQ(pref("speedPowerup"), 1);
  EXPECT_EQ(pref("achievementNumberUnlocked9"), 1);
}

TEST_F(AdManagerTest, FailedLoadClearsTheFlagAndShowsTheFailure) {
  provider->setNextOutcome(AdOutcome::FailedToLoad);
  store->watchVideoCoins();
  EXPECT_TRUE(e.log().contains("requesting ad"));
  EXPECT_TRUE(gm().isCoinReward) << "the flag waits for the follow-up load";
  // The failure arrives in a later frame, and only then is the flag dropped and the waiting
  // indicator replaced by the failure one.
  run(2);
  EXPECT_FALSE(gm().isCoinReward);
  EXPECT_TRUE(store->adLoadingFailedObject->activeSelf());
  EXPECT_FALSE(store->adLoadingWaitingObject->activeSelf());
  EXPECT_TRUE(e.log().contains("Ad closed without completion 2"));
}

TEST_F(AdManagerTest, TwoStoreFlagsSetBeforeOneVideoPaysBoth) {
  int before = pref("totalCoins");
  // With no video loaded, the speed press raises its flag but shows nothing. The coin press then
  // finds the newly loaded video, and its single reward settles both flags: 250 coins and one
  // speed powerup.
  provider->dropLoadedVideo();  // the follow-up load fills
  store->onSpeedVideoButton();  // nothing loaded: the flag stays, a new video is requested
  run(2);
  EXPECT_TRUE(gm().isSpeedReward);
  provider->setNextOutcome(AdOutcome::Rewarded);
  store->watchVideoCoins();
  runSeconds(5.2f);
  EXPECT_EQ(pref("totalCoins"), before + 250);
  EXPECT_EQ(pref("speedPowerup"), 1);
  EXPECT_EQ(pref("achievementNumberUnlocked8"), 1);
  EXPECT_EQ(pref("achievementNumberUnlocked9"), 1);
  EXPECT_FALSE(gm().isSpeedReward);
  EXPECT_FALSE(gm().isCoinReward);
}

// The request made right after showing fails while the video still plays: the flags belong to
// the video on screen, so its reward still pays and nothing reports a failure meanwhile.
TEST_F(AdManagerTest, FollowUpLoadFailingDuringTheVideoKeepsTheShownVideosReward) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop body set and read a different GameManager flag in each
    // case, as gm().*c.flag.
    bool GameManager::*flag;
    const char* stock;  // the stored count the reward adds to, or null for the revive
  };
  for (Case c : {Case{"shield", &GameManager::isShieldReward, "shieldPowerup"},
                 Case{"coins", &GameManager::isCoinReward, "totalCoins"},
                 Case{"revive", &GameManager::isTryingToRevive, nullptr}}) {
    SCOPED_TRACE(c.name);
    revived = results = 0;
    ads->RequestRewardedVideo();  // the last follow-up load failed: a loaded video is current again
    run(2);
    ASSERT_TRUE(ads->rewardedAd->isLoaded());
    const int before = c.stock ? pref(c.stock) : 0;
    provider->setNextOutcome(AdOutcome::Rewarded);
    // Exactly one load fails: the request made as this video is shown. The video itself is already
    // loaded and is not affected.
    provider->failNextLoads(1);
    gm().*c.flag = true;
    // ShowRewardedVideo() is called directly, without the store button that would turn the
    // indicator on, so it is switched on by hand for the refresh check below.
    if (c.stock) store->adLoadingWaitingObject->setActive(true);
    ads->ShowRewardedVideo();
    // Three frames are enough for the failure to arrive but far too few for the video to finish.
    run(3);  // the follow-up load has failed
    EXPECT_TRUE(gm().*c.flag) << "still waiting for the video on screen";
    EXPECT_FALSE(store->adLoadingFailedObject->activeSelf());
    EXPECT_EQ(results, 0) << "the race does not end while its revive video plays";
    runSeconds(5.2f);
    EXPECT_FALSE(gm().*c.flag);
    if (c.stock) {
      // Only growth is checked, because the amount differs by case: coins rise by 250, a powerup
      // by one.
      EXPECT_GT(pref(c.stock), before);
      EXPECT_FALSE(store->adLoadingWaitingObject->activeSelf()) << "refreshed";
    } else {
      EXPECT_EQ(revived, 1);
    }
    EXPECT_EQ(results, 0);
  }
}

TEST_F(AdManagerTest, ALoadFailingAfterTheVideoClosedSettlesThePendingFlag) {
  // ClosedEarly makes the advert close by itself within the two frames below, with no button
  // press.
  provider->setNextOutcome(AdOutcome::ClosedEarly);
  store->onSpeedVideoButton();
  run(2);
  EXPECT_FALSE(gm().isSpeedReward) << "closed early";
  // Nothing loaded now: the press waits on the follow-up load, whose failure is reported.
  provider->setNextOutcome(AdOutcome::FailedToLoad);
  store->watchVideoCoins();
  run(2);
  EXPECT_FALSE(gm().isCoinReward);
  EXPECT_TRUE(store->adLoadingFailedObject->activeSelf());
}

// Each outcome must call exactly one handler once: a full watch revives, while an early close or a
// failed load goes to the results. Either way the revive flag ends up cleared, so the next attempt
// starts fresh.
TEST_F(AdManagerTest, ReviveOutcomes) {
  struct Case {
    AdOutcome outcome;
    int revived, results;
  };
  for (Case c :
       {Case{AdOutcome::Rewarded, 1, 0}, Case{AdOutcome::ClosedEarly, 0, 1}, Case{AdOutcome::FailedToLoad, 0, 1}}) {
    // The counters live in the fixture and would otherwise carry over from the previous outcome.
    revived = results = 0;
    run(2);  // a loaded video is current
    provider->setNextOutcome(c.outcome);
    gm().isTryingToRevive = true;
    ads->ShowRewardedVideo();
    runSeconds(5.2f);
    EXPECT_EQ(revived, c.revived) << static_cast<int>(c.outcome);
    EXPECT_EQ(results, c.results) << static_cast<int>(c.outcome);
    EXPECT_FALSE(gm().isTryingToRevive);
  }
}

TEST_F(AdManagerTest, InterstitialShowsOnlyWhenLoadedAndIsRequestedAgainAfterShowing) {
  size_t requests = provider->requests().size();
  ads->ShowInterstitial();
  // Showing one interstitial raises both counts by one: one shown, one requested to replace it.
  EXPECT_EQ(provider->shownInterstitials(), 1);
  EXPECT_EQ(provider->requests().size(), requests + 1);
  EXPECT_TRUE(e.log().contains("show inter"));
  provider->closeShowingAdvert();
  // The next load fails: nothing more is shown and nothing is requested again.
  run(2);
  ads->ShowInterstitial();
  EXPECT_EQ(provider->shownInterstitials(), 2);
  provider->failNextLoads(1);
  ads->RequestInterstitial();
  run(2);
  // Counted again after the failed load, so the checks below prove that showing without a loaded
  // interstitial neither displays anything nor sends a request.
  requests = provider->requests().size();
  ads->ShowInterstitial();
  EXPECT_EQ(provider->shownInterstitials(), 2);
  EXPECT_EQ(provider->requests().size(), requests);
}

TEST_F(AdManagerTest, AdvertSurvivesASceneLoad) {
  // An empty scene is enough: the test only needs the load to replace the current scene.
  e.registerScene(0, "Empty", [](pc::Engine&) {});
  ads->ShowInterstitial();
  ASSERT_NE(provider->showingAdvert(), nullptr);
  e.loadScene(0);
  run(2);
  EXPECT_NE(provider->showingAdvert(), nullptr);
  // Still being able to close it shows that the advert is live after the load, not just a leftover
  // pointer.
  EXPECT_TRUE(provider->closeShowingAdvert());
}

TEST_F(AdManagerTest, BannerIsRequestedWithItsUnitAndOnlyHiddenByDestroy) {
  ads->bannerKey_Android = "unit-banner";
  ads->RequestBanner();
  EXPECT_EQ(provider->requests().back().kind, "banner");
  EXPECT_EQ(provider->requests().back().unitId, "unit-banner");
  ads->ShowBannerViewNow();
  EXPECT_TRUE(ads->bannerView->isShown());
  // A second handle taken before destroyBanner() lets the test see both that the banner was hidden
  // and that the manager still holds the same one.
  auto kept = ads->bannerView;
  ads->destroyBanner();
  EXPECT_FALSE(kept->isShown());
  EXPECT_EQ(ads->bannerView, kept) << "hidden, not released";
}

TEST_F(AdManagerTest, ASecondManagerRemovesItselfAndTheFirstKeepsItsAdverts) {
  // Held through pc::Ref because the component is expected to be destroyed within the next two
  // frames; the reference then reads as null.
  pc::Ref<AdManager> second(e.createObject("AdManager")->addComponent<AdManager>());
  run(2);
  EXPECT_EQ(AdManager::instance, ads);
  EXPECT_EQ(second.get(), nullptr) << "removed (reading the freed component was use-after-free)";
  EXPECT_TRUE(ads->rewardedAd->isLoaded());
}

// Needs no manager or store, only the provider, so it does without the fixture.
TEST(AdProviderFillRate, ZeroFillFailsEveryLoad) {
  pc::Engine e;
  LocalAdProvider& p = localAdProvider(e);
  p.setFillRate(0);
  int failures = 0;
  auto v = p.createRewarded("u");
  // Attached before load() so that the answer cannot be missed. Counting calls, rather than
  // setting a flag, also shows that one load reports one failure.
  v->onAdFailedToLoad = [&](RewardedAd&, const std::string&) { ++failures; };
  v->load({});
  EXPECT_EQ(failures, 0) << "answers come at the next frame";
  e.frame(1 / 60.f);
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(v->isLoaded());
}

}  // namespace
}  // namespace game
