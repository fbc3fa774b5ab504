#pragma once
// The character row of the menu: arrows browse the characters; an owned one becomes the
// chosen one when shown, a locked one shows its lock, its price and the unlock button.
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class SelectionMenu final : public pc::Behaviour {
 public:
  std::vector<pc::GameObject*> charactersObject;
  std::vector<int> charactersPrice;
  std::vector<std::string> charactersName;
  std::vector<std::string> charactersSpeed;
  int index = 0;
  int coins = 0;
  pc::GameObject* playButtonObject = nullptr;
  pc::GameObject* unlockButtonObject = nullptr;
  pc::Image* lockImage = nullptr;
  pc::Button* leftButton = nullptr;
  pc::Button* rightButton = nullptr;
  pc::Label* coinsText = nullptr;
  pc::Label* coinsDeductText = nullptr;
  pc::Label* characterNameText = nullptr;
  pc::Label* characterSpeedText = nullptr;

  SelectionMenu();
  void onLeftButton();
  void onRightButton();
  void onUnlockButton();
  void enableCharacters(int tempNumber);

  void onEnable() override;
  std::string typeName() const override { return "SelectionMenu"; }

 private:
  int last() const { return static_cast<int>(charactersObject.size()) - 1; }
  bool owned(int i) const;
  void showOwned();
  void showLocked();
};

}  // namespace game
