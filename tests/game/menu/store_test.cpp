// The store's purchases and its video buttons in the menu scene.
#include "game/progression/store_ui.h"
#include "menu_fixture.h"

namespace game::test {
namespace {

class StoreTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    e.profile().setString("PlayerName", "Henny");
    openMenu();
  }
  // Stores the balance before the click so that the store opens with it, then runs two frames. The
  // result is the store's current instance, which a caller may check for null.
  StoreUI* openStore(int coins) {
    e.profile().setInt("totalCoins", coins);
    click("StoreButton");
    run(2);
    return StoreUI::instance;
  }
};

// The price is 1000, so each power-up is tried with exactly 1000 coins, leaving 0, and with 999,
// which must stay 999.
TEST_F(StoreTest, ExactlyTheBalanceBuysOnePowerupAndOneCoinLessBuysNothing) {
  struct Case {
    const char* buy;
    const char* key;
    int coins;
    bool bought;
  };
  for (Case c :
       {Case{"SpeedCardBuyButton", "speedPowerup", 1000, true}, Case{"SpeedCardBuyButton", "speedPowerup", 999, false},
        Case{"ShieldCardBuyButton", "shieldPowerup", 1000, true},
        Case{"ShieldCardBuyButton", "shieldPowerup", 999, false}}) {
    SCOPED_TRACE(std::string(c.buy) + " with " + std::to_string(c.coins));
    // All cases share one profile. Without this reset the first purchase would leave its count and
    // achievement at 1 for the cases after it.
    e.profile().setInt(c.key, 0);
    e.profile().setInt("achievementNumberUnlocked10", 0);
    StoreUI* store = openStore(c.coins);
    ASSERT_NE(store, nullptr);
    // Sound counts add up over the whole test, so each case compares against the counts from just
    // before its purchase.
    size_t unlocks = sounds("unlockSound"), buttons = sounds("buttonSound");
    // The press is accepted even with 999 coins; what fails is the purchase behind it.
    EXPECT_TRUE(click(c.buy));
    EXPECT_EQ(pref("totalCoins"), c.bought ? 0 : c.coins);
    EXPECT_EQ(pref(c.key), c.bought ? 1 : 0);
    EXPECT_EQ(pref("achievementNumberUnlocked10"), c.bought ? 1 : 0);
    EXPECT_EQ(sounds("unlockSound") - unlocks, c.bought ? 1u : 0u);
    EXPECT_EQ(sounds("buttonSound"), buttons) << "purchases play no button sound";
    if (c.bought) {
      EXPECT_EQ(store->coinsText->text, "0");
      auto& labels = std::string(c.key) == "speedPowerup" ? store->speedPowerupText : store->shieldPowerupText;
      EXPECT_EQ(labels[0]->text, "1");
      EXPECT_EQ(labels[1]->text, "1");
    }
    // Closes the store and lets time pass so that the next case can press the menu's store button
    // again.
    click("StoreHomeButton");
    runSeconds(0.45f);
  }
}

TEST_F(StoreTest, EveryPurchaseSetsAchievementTenAgain) {
  openStore(2500);
  click("SpeedCardBuyButton");
  click("ShieldCardBuyButton");
  EXPECT_EQ(pref("achievementNumberUnlocked10"), 1);
  // Two purchases at 1000 each: 2500 - 2000 = 500.
  EXPECT_EQ(pref("totalCoins"), 500);
  // The top bar needs a frame after the purchase before its text is read.
  run(1);
  EXPECT_EQ(text("MenuCoinsText"), "500") << "the top bar follows the stored balance";
}

TEST_F(StoreTest, CoinVideoWatchedToTheEndRefreshesTheStore) {
  StoreUI* store = openStore(40);
  // The outcome is chosen before the button is pressed, so it applies to the video that this press
  // starts.
  ads->setNextOutcome(AdOutcome::Rewarded);
  EXPECT_TRUE(click("CoinsVideoButton"));
  EXPECT_TRUE(shown("AdLoadingWaiting"));
  runSeconds(5.3f);
  // The video adds 250 coins: 40 + 250 = 290. Both the stored balance and the open store's label
  // must show it.
  EXPECT_EQ(pref("totalCoins"), 290);
  EXPECT_EQ(store->coinsText->text, "290");
  EXPECT_FALSE(shown("AdLoadingWaiting"));
  EXPECT_EQ(pref("achievementNumberUnlocked8"), 1);
}

TEST_F(StoreTest, ClosingTheVideoEarlyOrAFailedLoadLeavesTheBalance) {
  StoreUI* store = openStore(40);
  EXPECT_TRUE(click("SpeedVideoButton"));
  runSeconds(1);
  ASSERT_TRUE(click("AdvertCloseButton"));  // the person leaves before the reward
  run(1);
  EXPECT_FALSE(shown("AdLoadingWaiting"));
  EXPECT_EQ(pref("speedPowerup"), 0);
  ads->setNextOutcome(AdOutcome::FailedToLoad);
  EXPECT_TRUE(click("ShieldVideoButton"));
  run(2);
  EXPECT_TRUE(shown("AdLoadingFailed"));
  // A failed load also clears the pending shield flag; a flag left set would be paid by the next
  // rewarded video.
  EXPECT_FALSE(gm().isShieldReward);
  EXPECT_EQ(pref("shieldPowerup"), 0);
  EXPECT_EQ(store->coinsText->text, "40");
}

TEST_F(StoreTest, TwoFlagsSetBeforeOneVideoPaysBothRewards) {
  openStore(40);
  // With no video ready, the shield press cannot play one, which is how its flag comes to be still
  // set when the speed button is pressed later.
  ads->dropLoadedVideo();
  EXPECT_TRUE(click("ShieldVideoButton"));  // none loaded: the flag stays, a new video loads
  run(2);
  EXPECT_TRUE(gm().isShieldReward);
  // The waiting notice covers the store until the player sends it away.
  EXPECT_FALSE(click("SpeedVideoButton"));
  EXPECT_EQ(lastRefusal, "button 'SpeedVideoButton' is covered by 'AdLoadingWaiting'");
  EXPECT_TRUE(click("AdLoadingWaitingOkButton"));
  runSeconds(0.45f);
  EXPECT_TRUE(gm().isShieldReward);
  ads->setNextOutcome(AdOutcome::Rewarded);
  EXPECT_TRUE(click("SpeedVideoButton"));
  runSeconds(5.3f);
  // The one rewarded video pays for both pending flags, one power-up each. Power-up videos set
  // achievement 9, while achievement 8, which the coin video sets, stays at 0.
  EXPECT_EQ(pref("shieldPowerup"), 1);
  EXPECT_EQ(pref("speedPowerup"), 1);
  EXPECT_EQ(pref("achievementNumberUnlocked9"), 1);
  EXPECT_EQ(pref("achievementNumberUnlocked8"), 0);
}

}  // namespace
}  // namespace game::test
