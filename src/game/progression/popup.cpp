/*
 * Runs the shared life of a pop-up from opening state to delayed hiding. Enabling resets the
 * closing flag and records the frame, and closing sets the flag and schedules the hide by its
 * registered name.
 */
#include "game/progression/popup.h"

#include "engine/engine.h"
#include "game/shell/sound_manager.h"

namespace game {

Popup::Popup(std::string openingState, std::string closingState)
    : opening_(std::move(openingState)), closing_(std::move(closingState)) {
  // The delayed invoke in closePopup looks the method up under this name, so the two strings must
  // match.
  registerMethod("disablePopup", [this] { disablePopup(); });
}

void Popup::onEnable() {
  // The controller sits on the pop-up's object or on the panel inside it.
  anim = gameObject()->getComponent<pc::Animator>();
  if (!anim) anim = gameObject()->getComponentInChildren<pc::Animator>(true);
  if (anim) anim->play(opening_);
  closingNow_ = false;
  shownFrame_ = engine().time().frameCount();
  onShown();
}

bool Popup::isOpen() const { return gameObject()->activeInHierarchy() && !closingNow_; }

void Popup::pressBack() {
  if (!isOpen()) return;
  if (backButton && backButton->interactable && backButton->isActiveAndEnabled()) {
    backButton->click();
    return;
  }
  closePopup();
}

void Popup::closePopup(bool withSound) {
  if (withSound && SoundManager::instance) SoundManager::instance->playButtonSound();
  if (anim) anim->play(closing_);
  // From here isOpen is false, so a back press during the closing state is ignored.
  closingNow_ = true;
  invoke("disablePopup", kCloseDelay);
}

void Popup::disablePopup() { gameObject()->setActive(false); }

}  // namespace game
