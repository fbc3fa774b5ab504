#pragma once
// The settings pop-up: the sound-effects and music switches, applied at once and stored.
#include <string>

#include "engine/ui.h"
#include "game/progression/popup.h"

namespace game {

class SettingsUI final : public Popup {
 public:
  std::string soundOnSprite, soundOffSprite, musicOnSprite, musicOffSprite;
  pc::Image* soundImage = nullptr;
  pc::Image* musicImage = nullptr;

  SettingsUI();
  void onSoundButton();
  void onMusicButton();
  void onHomeButton() { closePopup(); }
  std::string typeName() const override { return "SettingsUI"; }

 protected:
  void onShown() override;
};

}  // namespace game
