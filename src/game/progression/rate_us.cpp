/*
 * Pays the rating reward as soon as the store link has been opened, without waiting for any result
 * from it. The balance is loaded when the pop-up is shown, raised by the reward and written back
 * to the profile.
 */
#include "game/progression/rate_us.h"

#include "engine/engine.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/settings.h"
#include "game/shell/sound_manager.h"

namespace game {

RateUs::RateUs() : Popup("RateUsAnimation", "RateUsAnimationBack") {
  exposeField("coinsText", coinsText);
  exposeField("rewardCoinsText", rewardCoinsText);
  exposeField("achievementObject", achievementObject);
  registerMethod("onLaterButton", [this] { onLaterButton(); });
}

void RateUs::onShown() { coins = engine().profile().getInt(PlayerPrefTag::totalCoins); }

void RateUs::onRateUsButton() {
  SoundManager* sm = SoundManager::instance;
  if (sm) sm->playButtonSound();
  engine().openURL("market://details?id=" + settings(engine()).get(setting::packageIdentifier));
  if (sm) sm->playAchievementSound();
  if (rewardCoinsText) rewardCoinsText->text = "1500 COINS";
  // Adds to the balance read in onShown: 200 coins become 1700.
  coins += kRateReward;
  if (coinsText) coinsText->text = std::to_string(coins);
  engine().profile().setInt(PlayerPrefTag::totalCoins, coins);
  if (achievementObject) achievementObject->setActive(true);
  gameObject()->setActive(false);  // at once, without the closing state
}

void RateUs::onLaterButton() {
  // The zeroed count is stored before the closing state starts.
  engine().profile().setInt(PlayerPrefTag::gamesCount, 0);
  closePopup();
}

}  // namespace game
