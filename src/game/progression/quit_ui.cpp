/*
 * Yes plays the button sound and asks the engine to quit, while no goes through the shared closing
 * step.
 */
#include "game/progression/quit_ui.h"

#include "engine/engine.h"
#include "game/shell/sound_manager.h"

namespace game {

QuitUI::QuitUI() : Popup("QuitAnimation", "QuitAnimationBack") {
  registerMethod("onNoButton", [this] { onNoButton(); });
}

void QuitUI::onYesButton() {
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
  engine().quit();
}

}  // namespace game
