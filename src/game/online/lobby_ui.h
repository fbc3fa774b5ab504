#pragma once
// The play-with-friends panel as a pop-up (its room-number field and the new-game and
// join-game buttons are MenuManager's), and the lobby screens' cover over the main menu.
#include <vector>

#include "engine/object.h"
#include "engine/ref.h"
#include "game/progression/popup.h"

namespace game {

class LobbyUI final : public Popup {
 public:
  LobbyUI() : Popup("JoinAnimation", "JoinAnimationBack") {
    registerMethod("onHomeButton", [this] { onHomeButton(); });
  }
  // The back button: sound, closing state, hidden 0.4 s later.
  void onHomeButton() { closePopup(); }
  std::string typeName() const override { return "LobbyUI"; }
};

// While its object shows, the main menu's own controls underneath are hidden (the lobby screens
// let the 3D stage show through); they come back as they were when it hides.
class LobbyScreen final : public pc::Behaviour {
 public:
  std::vector<pc::GameObject*> covered;

  void onEnable() override;
  void onDisable() override;
  std::string typeName() const override { return "LobbyScreen"; }

 private:
  std::vector<pc::Ref<pc::GameObject>> hidden_;
};

}  // namespace game
