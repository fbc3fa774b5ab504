/*
 * Flips the sound and music switches in three places that must agree: the game manager's flag, the
 * stored profile value and the icon. Opening the pop-up sets the icons from the flags, and a press
 * changes them from there. Without a game manager the handlers return early and change nothing.
 */
#include "game/progression/settings_ui.h"

#include "engine/engine.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {
void show(pc::Image* img, const std::string& sprite) {
  if (img) img->sprite = sprite;
}
}  // namespace

SettingsUI::SettingsUI() : Popup("SettingsAnimation", "SettingsAnimationBack") {
  exposeField("soundImage", soundImage);
  exposeField("musicImage", musicImage);
  registerMethod("onHomeButton", [this] { onHomeButton(); });
}

// Each icon shows what a press would switch to.
void SettingsUI::onShown() {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  // While music is allowed the icon is the off sprite, since a press would turn it off.
  show(musicImage, gm->isMusicAllow ? musicOffSprite : musicOnSprite);
  show(soundImage, gm->isSoundAllow ? soundOffSprite : soundOnSprite);
}

void SettingsUI::onSoundButton() {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  pc::ProfileStore& p = engine().profile();
  if (gm->isSoundAllow) {
    show(soundImage, soundOnSprite);
    p.setInt(PlayerPrefTag::sound, 0);
    gm->isSoundAllow = false;
  } else {
    show(soundImage, soundOffSprite);
    p.setInt(PlayerPrefTag::sound, 1);
    gm->isSoundAllow = true;
  }
  // Called last, when the flag and the profile already hold the new value.
  if (SoundManager::instance) SoundManager::instance->checkSounds();
}

// The background track is stopped or started first, while the flag still has its old value; the
// profile and the flag follow.
void SettingsUI::onMusicButton() {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  int value;
  if (gm->isMusicAllow) {
    if (SoundManager::instance) SoundManager::instance->stopBGSound();
    show(musicImage, musicOnSprite);
    value = 0;
  } else {
    if (SoundManager::instance) SoundManager::instance->playBGSound();
    show(musicImage, musicOffSprite);
    value = 1;
  }
  engine().profile().setInt(PlayerPrefTag::music, value);
  gm->isMusicAllow = value != 0;
}

}  // namespace game
