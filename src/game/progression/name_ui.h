#pragma once
// The name pop-up: the player types a name; save stores it (and signs in to the backend under
// it), close leaves without saving. An empty name cannot be saved.
#include "engine/ui.h"
#include "game/progression/popup.h"

namespace game {

class NameUI final : public Popup {
 public:
  pc::InputField* playerNameText = nullptr;
  pc::Button* saveButton = nullptr;
  pc::Label* playerName = nullptr;

  NameUI();
  // Bound to every edit of the field: save is pressable exactly when the text is not empty.
  void onValueChange(const std::string& text);
  void onSaveButton();
  void onCloseButton() { closePopup(false); }
  std::string typeName() const override { return "NameUI"; }

 protected:
  void onShown() override;
};

}  // namespace game
