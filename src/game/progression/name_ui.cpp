/*
 * Takes the typed name into the profile, the game manager and the menu label, then starts the
 * sign-in. Both the button state and the save handler check for empty text, so a save call that
 * bypasses the button stores nothing.
 */
#include "game/progression/name_ui.h"

#include "engine/engine.h"
#include "game/services/leader_board.h"
#include "game/shell/game_manager.h"
#include "game/shell/main_menu.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/sound_manager.h"

namespace game {

NameUI::NameUI() : Popup("NameAnimation", "NameAnimationBack") {
  exposeField("playerNameText", playerNameText);
  exposeField("saveButton", saveButton);
  exposeField("playerName", playerName);
  registerMethod("onCloseButton", [this] { onCloseButton(); });
}

void NameUI::onShown() {
  // Sets the button from the text already in the field, before there has been an edit.
  if (playerNameText) onValueChange(playerNameText->text());
}

void NameUI::onValueChange(const std::string& text) {
  if (saveButton) saveButton->interactable = !text.empty();
}

void NameUI::onSaveButton() {
  if (!playerNameText || playerNameText->text().empty()) return;
  const std::string text = playerNameText->text();
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
  pc::ProfileStore& p = engine().profile();
  p.setString(PlayerPrefTag::playerName, text);
  if (GameManager::instance) GameManager::instance->playerName = p.getString(PlayerPrefTag::playerName);
  MainMenu::showName(playerName, text, "");
  // Closes silently because the button sound has already been played above.
  closePopup(false);
  p.setInt(PlayerPrefTag::gameSparkActivated, 1);
  if (LeaderBoard::instance) LeaderBoard::instance->AuthorizePlayerBttn();
}

}  // namespace game
