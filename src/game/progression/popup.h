#pragma once
// The one pop-up behaviour every menu pop-up shares: when its object becomes visible it plays
// its opening state; its closing button plays the button sound and the closing state, and
// `disablePopup` hides the object 0.4 s later. Nothing else is undone.
#include <string>

#include "engine/components.h"
#include "engine/object.h"

namespace game {

class Popup : public pc::Behaviour {
 public:
  static constexpr float kCloseDelay = 0.4f;

  pc::Animator* anim = nullptr;

  Popup(std::string openingState, std::string closingState);
  const std::string& openingState() const { return opening_; }
  const std::string& closingState() const { return closing_; }

  // Hides the pop-up's object.
  void disablePopup();

  void onEnable() override;

 protected:
  // The closing step: button sound (unless `withSound` is false), closing state, and
  // `disablePopup` by name after kCloseDelay.
  void closePopup(bool withSound = true);
  // Runs after the opening state has started, every time the pop-up is shown.
  virtual void onShown() {}

 private:
  std::string opening_, closing_;
};

}  // namespace game
