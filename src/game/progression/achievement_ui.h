#pragma once
// The achievements pop-up: one row per achievement with its title, reward, collect button,
// collected mark and progress; collecting pays the reward and raises the distance factor.
#include <string>
#include <vector>

#include "engine/ui.h"
#include "game/progression/popup.h"

namespace game {

class AchievementUI final : public Popup {
 public:
  // One row's configuration.
  struct achievementSlots {
    std::string achievementText;
    int coinsReward = 0;
    bool canShowProgress = false;
    bool isPowerup = false;
    int speedPowerupCount = 0;
    int shieldPowerupCount = 0;
  };

  int totalCoins = 0;
  pc::Label* coinsText = nullptr;
  // Row i is child i and shows achievement i. Children of a row: 0 title, 1 reward label,
  // 2 collect button, 3 collected mark, 4 progress label.
  pc::GameObject* achievementParentObject = nullptr;
  // The collection pop-up; its first child holds the reward panels 1 coins, 2 speed,
  // 3 shield, 4 both (panels 1 to 3 carry their label at child 2).
  pc::GameObject* achievementShowObject = nullptr;
  std::vector<achievementSlots> achievementList;

  AchievementUI();
  void rewardAchievement(int achievementNumber);
  void onBackButton() { closePopup(); }
  void setAchievementsExplanation();
  void checkAchievementAvailability();
  void setAchievementsProgress();
  void disableAllAchievment();
  std::string typeName() const override { return "AchievementUI"; }

 protected:
  void onShown() override;

 private:
  pc::GameObject* rowPart(int row, int part) const;
  pc::GameObject* rewardPanel(int panel) const;
};

}  // namespace game
