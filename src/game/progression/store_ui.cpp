/*
 * Sells power-ups for coins and starts rewarded videos, with the profile as the source of the
 * balance and stocks. A purchase reads, changes and writes the profile directly. A video instead
 * raises a flag on the game manager and shows the waiting notice; the advert side reaches this
 * pop-up through the view registered in start, using setValues or the failure notice.
 */
#include "game/progression/store_ui.h"

#include "engine/engine.h"
#include "game/services/ad_manager.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/sound_manager.h"

namespace game {

StoreUI* StoreUI::instance = nullptr;

namespace {
void setText(pc::Label* l, int v) {
  if (l) l->text = std::to_string(v);
}
void setActive(pc::GameObject* o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

StoreUI::StoreUI() : Popup("StoreAnimation", "StoreAnimationBack") {
  exposeField("coinsText", coinsText);
  exposeField("adLoadingWaitingObject", adLoadingWaitingObject);
  exposeField("adLoadingFailedObject", adLoadingFailedObject);
  registerMethod("onHomeButton", [this] { onHomeButton(); });
  registerMethod("setValues", [this] { setValues(); });
}

void StoreUI::start() {
  instance = this;
  AdManager::storeView = this;
}

void StoreUI::onDestroy() {
  // Each pointer is cleared only if it still refers to this object, so a store that has registered
  // since keeps its place.
  if (instance == this) instance = nullptr;
  if (AdManager::storeView == this) AdManager::storeView = nullptr;
}

void StoreUI::onShown() {
  pc::ProfileStore& p = engine().profile();
  coins = p.getInt(PlayerPrefTag::totalCoins);
  setText(coinsText, coins);
  // The stock labels are refreshed too, so they never show a stale count.
  for (int i = 0; i < 2; ++i) {
    setText(speedPowerupText[i], p.getInt(PlayerPrefTag::speedPowerup));
    setText(shieldPowerupText[i], p.getInt(PlayerPrefTag::shieldPowerup));
  }
}

// Buys one unit of the stock stored under the key and updates both of its labels. With 2500 coins
// and a stock of 3, the balance becomes 1500 and the stock 4; below 1000 coins nothing changes and
// no sound plays.
void StoreUI::buy(const char* key, std::array<pc::Label*, 2>& labels) {
  pc::ProfileStore& p = engine().profile();
  coins = p.getInt(PlayerPrefTag::totalCoins);
  if (coins < kPowerupPrice) return;
  // Written on every purchase; repeating it leaves the value at 1.
  p.setInt(prefKey(PlayerPrefTag::achievementNumberUnlocked, 10), 1);
  if (SoundManager::instance) SoundManager::instance->playAchievementSound();
  coins -= kPowerupPrice;
  setText(coinsText, coins);
  p.setInt(PlayerPrefTag::totalCoins, coins);
  p.setInt(key, p.getInt(key) + 1);
  setText(labels[0], p.getInt(key));
  setText(labels[1], p.getInt(key));
}

void StoreUI::onSpeedPowerupButton() { buy(PlayerPrefTag::speedPowerup, speedPowerupText); }
void StoreUI::onShieldPowerupButton() { buy(PlayerPrefTag::shieldPowerup, shieldPowerupText); }

// The flag is a reference into the game manager, set before the video is requested so that it
// already names the reward.
void StoreUI::startVideo(bool& flag) {
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
  flag = true;
  showAdLoadingWaiting();
  if (AdManager::instance) AdManager::instance->ShowRewardedVideo();
}

void StoreUI::watchVideoCoins() {
  // Without a game manager there is no flag to raise, so the press does nothing.
  if (GameManager::instance) startVideo(GameManager::instance->isCoinReward);
}
void StoreUI::onShieldVideoButton() {
  if (GameManager::instance) startVideo(GameManager::instance->isShieldReward);
}
void StoreUI::onSpeedVideoButton() {
  if (GameManager::instance) startVideo(GameManager::instance->isSpeedReward);
}

void StoreUI::setValues() {
  disableAdLoadingWaiting();
  pc::ProfileStore& p = engine().profile();
  coins = p.getInt(PlayerPrefTag::totalCoins);
  // The reward was written to the profile elsewhere, so the labels are filled from there.
  setText(coinsText, p.getInt(PlayerPrefTag::totalCoins));
  setText(speedPowerupText[0], p.getInt(PlayerPrefTag::speedPowerup));
  setText(shieldPowerupText[0], p.getInt(PlayerPrefTag::shieldPowerup));
  setText(speedPowerupText[1], p.getInt(PlayerPrefTag::speedPowerup));
  setText(shieldPowerupText[1], p.getInt(PlayerPrefTag::shieldPowerup));
}

void StoreUI::showAdLoadingWaiting() {
  setActive(adLoadingFailedObject, false);
  setActive(adLoadingWaitingObject, true);
}

void StoreUI::disableAdLoadingWaiting() { setActive(adLoadingWaitingObject, false); }

void StoreUI::showAdLoadingFailed() {
  if (adLoadingFailedObject) {
    setActive(adLoadingWaitingObject, false);
    setActive(adLoadingFailedObject, true);
  } else {
    // With no failure object to show, the waiting indicator stays up in its place.
    setActive(adLoadingWaitingObject, true);
  }
}

}  // namespace game
