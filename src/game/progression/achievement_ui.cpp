/*
 * Fills the achievement rows from configuration and profile, and pays out a reward when one is
 * collected. onShown() loads the coin balance and then runs three passes over the rows: titles and
 * rewards, button state, progress. One index serves as row, record in achievementList and
 * achievement number, so all three must keep the same order. rewardAchievement() records the
 * collection, pays, shows the matching panel and runs the button pass again.
 */
#include "game/progression/achievement_ui.h"

#include <cassert>

#include "engine/engine.h"
#include "game/progression/achievement_check.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {
pc::Label* labelOf(pc::GameObject* o) { return o ? o->getComponentInChildren<pc::Label>(true) : nullptr; }
void setLabel(pc::GameObject* o, const std::string& text) {
  if (auto* l = labelOf(o)) l->text = text;
}
void setActive(pc::GameObject* o, bool on) {
  if (o) o->setActive(on);
}
// No parent object counts as zero rows, so the loops over rows do nothing.
int rowCount(const AchievementUI& ui) {
  return ui.achievementParentObject ? ui.achievementParentObject->transform().childCount() : 0;
}
}  // namespace

AchievementUI::AchievementUI() : Popup("AchievementAnimation", "AchievementAnimationBack") {
  exposeField("coinsText", coinsText);
  exposeField("achievementParentObject", achievementParentObject);
  exposeField("achievementShowObject", achievementShowObject);
  registerMethod("onBackButton", [this] { onBackButton(); });
}

// Null when the parent, the row or the part is absent. setLabel() and setActive() accept null, so
// most callers pass the result straight on.
pc::GameObject* AchievementUI::rowPart(int row, int part) const {
  if (!achievementParentObject) return nullptr;
  pc::Transform* r = achievementParentObject->transform().getChild(row);
  pc::Transform* p = r ? r->getChild(part) : nullptr;
  return p ? p->gameObject() : nullptr;
}

// The panels sit one level down, under the first child of the pop-up, not directly under it.
pc::GameObject* AchievementUI::rewardPanel(int panel) const {
  if (!achievementShowObject) return nullptr;
  pc::Transform* content = achievementShowObject->transform().getChild(0);
  pc::Transform* p = content ? content->getChild(panel) : nullptr;
  return p ? p->gameObject() : nullptr;
}

void AchievementUI::onShown() {
  // rewardAchievement() adds to this copy and writes the sum back, so it has to be loaded from the
  // profile before a coin reward is paid.
  totalCoins = engine().profile().getInt(PlayerPrefTag::totalCoins);
  if (coinsText) coinsText->text = std::to_string(totalCoins);
  setAchievementsExplanation();
  checkAchievementAvailability();
  setAchievementsProgress();
}

void AchievementUI::setAchievementsExplanation() {
  const int rows = rowCount(*this);
  assert(static_cast<int>(achievementList.size()) >= rows && "every row has a record");
  // With asserts compiled out, the second bound still stops the loop at the last record; any
  // further rows keep their configured texts.
  for (int i = 0; i < rows && i < static_cast<int>(achievementList.size()); ++i) {
    const achievementSlots& r = achievementList[static_cast<size_t>(i)];
    std::string reward;
    // Coins are announced only when isPowerup is false. Among power-ups the case with both kinds
    // must be tested first, or the speed branch would catch it.
    if (!r.isPowerup)
      reward = "Reward: " + std::to_string(r.coinsReward) + " Coins";
    else if (r.speedPowerupCount >= 1 && r.shieldPowerupCount >= 1)
      reward = "Reward: 2 Shield and 2 Speed Power";
    else if (r.speedPowerupCount >= 1)
      reward = "Reward: " + std::to_string(r.speedPowerupCount) + " Speed Power";
    else if (r.shieldPowerupCount >= 1)
      reward = "Reward: " + std::to_string(r.shieldPowerupCount) + " Shield Power";
    else
      continue;  // left as configured
    setLabel(rowPart(i, 0), r.achievementText);
    setLabel(rowPart(i, 1), reward);
  }
}

// Gives each row one of three states: locked shows a disabled button, unlocked an enabled one, and
// collected hides the button and shows the mark. The collected flag is consulted only for unlocked
// rows. Every branch sets both objects, so a row can go from any state to any other.
void AchievementUI::checkAchievementAvailability() {
  const pc::ProfileStore& p = engine().profile();
  for (int i = 0; i < rowCount(*this); ++i) {
    pc::GameObject* button = rowPart(i, 2);
    pc::GameObject* mark = rowPart(i, 3);
    auto* b = button ? button->getComponent<pc::Button>() : nullptr;
    if (!isAchievementUnlocked(p, i)) {
      setActive(button, true);
      if (b) b->interactable = false;
      setActive(mark, false);
    } else if (!isAchievementCollected(p, i)) {
      setActive(button, true);
      // Needed because an earlier pass may have disabled this button while the row was locked.
      if (b) b->interactable = true;
      setActive(mark, false);
    } else {
      setActive(button, false);
      setActive(mark, true);
    }
  }
}

void AchievementUI::setAchievementsProgress() {
  const pc::ProfileStore& p = engine().profile();
  for (int i = 0; i < rowCount(*this) && i < static_cast<int>(achievementList.size()); ++i) {
    pc::GameObject* progress = rowPart(i, 4);
    if (!achievementList[static_cast<size_t>(i)].canShowProgress) {
      setActive(progress, false);
      continue;
    }
    setActive(progress, true);
    // An index without a progress text keeps whatever its label already says, though the label is
    // shown.
    if (auto text = achievementProgressText(p, i)) setLabel(progress, *text);
  }
}

void AchievementUI::disableAllAchievment() {
  // Child 0 of the content is no reward panel and is left alone.
  for (int panel = 1; panel <= 4; ++panel) setActive(rewardPanel(panel), false);
}

void AchievementUI::rewardAchievement(int achievementNumber) {
  assert(achievementNumber >= 0 && achievementNumber < static_cast<int>(achievementList.size()));
  // Repeats the assert's range check for builds where asserts are compiled out.
  if (achievementNumber < 0 || achievementNumber >= static_cast<int>(achievementList.size())) return;
  const achievementSlots& r = achievementList[static_cast<size_t>(achievementNumber)];
  pc::ProfileStore& p = engine().profile();
  // Hides the panel of the previous reward, which would otherwise stay visible beside the new one.
  disableAllAchievment();
  if (SoundManager::instance) SoundManager::instance->playAchievementSound();
  p.setInt(prefKey(PlayerPrefTag::achievementNumberCollected, achievementNumber), 1);
  p.setInt(PlayerPrefTag::achievementCollectedCount, p.getInt(PlayerPrefTag::achievementCollectedCount) + 1);
  setActive(achievementShowObject, true);
  if (r.isPowerup) {
    // Both counts are added whichever panel follows; a count of zero leaves its stock unchanged.
    // The branches below choose only what is displayed.
    p.setInt(PlayerPrefTag::speedPowerup, p.getInt(PlayerPrefTag::speedPowerup) + r.speedPowerupCount);
    p.setInt(PlayerPrefTag::shieldPowerup, p.getInt(PlayerPrefTag::shieldPowerup) + r.shieldPowerupCount);
    if (r.speedPowerupCount >= 1 && r.shieldPowerupCount >= 1) {
      // The combined panel gets no text from code, unlike the other three.
      setActive(rewardPanel(4), true);
    } else if (r.speedPowerupCount >= 1) {
      if (pc::GameObject* panel = rewardPanel(2)) {
        if (pc::Transform* l = panel->transform().getChild(2))
          setLabel(l->gameObject(), std::to_string(r.speedPowerupCount) + " SPEED POWERUPS");
        panel->setActive(true);
      }
    } else if (r.shieldPowerupCount >= 1) {
      if (pc::GameObject* panel = rewardPanel(3)) {
        if (pc::Transform* l = panel->transform().getChild(2))
          setLabel(l->gameObject(), std::to_string(r.shieldPowerupCount) + " SHIELD POWERUPS");
        panel->setActive(true);
      }
    }
  } else {
    // Field, label and profile take the same sum: 1200 coins and a reward of 500 give 1700 in all
    // three.
    totalCoins += r.coinsReward;
    if (coinsText) coinsText->text = std::to_string(totalCoins);
    p.setInt(PlayerPrefTag::totalCoins, totalCoins);
    if (pc::GameObject* panel = rewardPanel(1)) {
      if (pc::Transform* l = panel->transform().getChild(2))
        setLabel(l->gameObject(), std::to_string(r.coinsReward) + " COINS");
      panel->setActive(true);
    }
  }
  // Runs after the collected flag is stored, so an unlocked row swaps its button for the mark at
  // once.
  checkAchievementAvailability();
}

}  // namespace game
