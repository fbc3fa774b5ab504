#pragma once
// The quit pop-up: yes quits the application, no closes the pop-up.
#include "game/progression/popup.h"

namespace game {

class QuitUI final : public Popup {
 public:
  QuitUI();
  void onYesButton();
  void onNoButton() { closePopup(); }
  std::string typeName() const override { return "QuitUI"; }
};

}  // namespace game
