/*
 * Browses a row of characters with one shared index and keeps ownership, the chosen character and
 * the coin balance in the profile. Enabling restores the stored choice; the arrows then move the
 * index, pick the owned or locked view and finally swap the visible character. Unlocking spends
 * coins and makes the current character the chosen one.
 */
#include "game/progression/selection_menu.h"

#include "engine/engine.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {
void setActive(pc::GameObject* o, bool on) {
  if (o) o->setActive(on);
}
void setInteractable(pc::Button* b, bool on) {
  if (b) b->interactable = on;
}
void playButton() {
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
}
}  // namespace

SelectionMenu::SelectionMenu() {
  exposeField("playButtonObject", playButtonObject);
  exposeField("unlockButtonObject", unlockButtonObject);
  exposeField("lockImage", lockImage);
  exposeField("leftButton", leftButton);
  exposeField("rightButton", rightButton);
  exposeField("coinsText", coinsText);
  exposeField("coinsDeductText", coinsDeductText);
  exposeField("characterNameText", characterNameText);
  exposeField("characterSpeedText", characterSpeedText);
}

bool SelectionMenu::owned(int i) const {
  // Despite the key's name, a stored 1 means owned; another value counts as locked.
  return engine().profile().getInt(prefKey(PlayerPrefTag::isPlayerLocked, i)) == 1;
}

void SelectionMenu::onEnable() {
  pc::ProfileStore& p = engine().profile();
  index = p.getInt(PlayerPrefTag::currentPlayer);
  // With five characters last() is 4, so a stored 7 falls back to 0. With an empty row last() is
  // -1 and the index also ends at 0, which is why the character list is checked before it is
  // indexed below.
  if (index < 0 || index > last()) index = 0;  // a stored number outside the row
  coins = p.getInt(PlayerPrefTag::totalCoins);
  if (coinsText) coinsText->text = std::to_string(coins);
  if (!charactersObject.empty()) setActive(charactersObject[static_cast<size_t>(index)], true);
  if (characterNameText && index < static_cast<int>(charactersName.size()))
    characterNameText->text = charactersName[static_cast<size_t>(index)];
  if (characterSpeedText && index < static_cast<int>(charactersSpeed.size()))
    characterSpeedText->text = charactersSpeed[static_cast<size_t>(index)];
  if (index == 0) {
    setInteractable(leftButton, false);
    setInteractable(rightButton, true);
  }
  if (index == last()) {
    setInteractable(leftButton, true);
    setInteractable(rightButton, false);
  }
}

// Showing an owned character is enough to choose it: the index is stored here without a further
// press.
void SelectionMenu::showOwned() {
  setActive(playButtonObject, true);
  setActive(unlockButtonObject, false);
  if (lockImage) lockImage->gameObject()->setActive(false);
  engine().profile().setInt(PlayerPrefTag::currentPlayer, index);
}

// Leaves the stored choice alone, so browsing past a locked character keeps the last owned one
// chosen.
void SelectionMenu::showLocked() {
  setActive(playButtonObject, false);
  setActive(unlockButtonObject, true);
  if (lockImage) lockImage->gameObject()->setActive(true);
  if (coinsDeductText && index < static_cast<int>(charactersPrice.size()))
    coinsDeductText->text = std::to_string(charactersPrice[static_cast<size_t>(index)]);
}

void SelectionMenu::onLeftButton() {
  playButton();
  if (index == 0) return;
  --index;
  if (index == 0) setInteractable(leftButton, false);
  // After a step left there is at least one character to the right.
  setInteractable(rightButton, true);
  if (owned(index))
    showOwned();
  else
    showLocked();
  enableCharacters(index);
}

void SelectionMenu::onRightButton() {
  playButton();
  // The comparison also stops an empty row, where last() is -1 and the index 0.
  if (index >= last()) return;
  ++index;
  if (index == last()) setInteractable(rightButton, false);
  if (index > 0) setInteractable(leftButton, true);
  if (owned(index))
    showOwned();
  else
    showLocked();
  enableCharacters(index);
}

void SelectionMenu::onUnlockButton() {
  pc::ProfileStore& p = engine().profile();
  // The balance is read again because the profile may have changed since the menu was enabled.
  coins = p.getInt(PlayerPrefTag::totalCoins);
  if (index >= static_cast<int>(charactersPrice.size())) return;
  const int price = charactersPrice[static_cast<size_t>(index)];
  // A balance equal to the price is enough: 500 coins buy a character costing 500 and leave 0.
  if (coins < price) return;
  if (SoundManager::instance) SoundManager::instance->playUnlockSound();
  coins -= price;
  if (coinsText) coinsText->text = std::to_string(coins);
  p.setInt(PlayerPrefTag::totalCoins, coins);
  p.setInt(prefKey(PlayerPrefTag::isPlayerLocked, index), 1);
  setActive(playButtonObject, true);
  setActive(unlockButtonObject, false);
  if (lockImage) lockImage->gameObject()->setActive(false);
  p.setInt(PlayerPrefTag::currentPlayer, index);
}

// Switches the whole row off before showing one character, so two are not left visible. The name
// and speed come from the index field rather than the argument, so callers must update the index
// first.
void SelectionMenu::enableCharacters(int tempNumber) {
  for (pc::GameObject* c : charactersObject) setActive(c, false);
  if (tempNumber >= 0 && tempNumber < static_cast<int>(charactersObject.size()))
    setActive(charactersObject[static_cast<size_t>(tempNumber)], true);
  if (characterNameText && index < static_cast<int>(charactersName.size()))
    characterNameText->text = charactersName[static_cast<size_t>(index)];
  if (characterSpeedText && index < static_cast<int>(charactersSpeed.size()))
    characterSpeedText->text = charactersSpeed[static_cast<size_t>(index)];
}

}  // namespace game
