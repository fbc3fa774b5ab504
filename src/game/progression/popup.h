#pragma once
// The one pop-up behaviour every menu pop-up shares: when its object becomes visible it plays
// its opening state; its closing button plays the button sound and the closing state, and
// `disablePopup` hides the object 0.4 s later. Nothing else is undone.
#include <string>

#include "engine/components.h"
#include "engine/object.h"
#include "engine/ui.h"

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

  // The button the back key presses (the pop-up's close, back, home, no or later button);
  // without one the back key just closes the pop-up.
  pc::Button* backButton = nullptr;
  // The back key: presses `backButton`, or closes the pop-up.
  void pressBack();
  // Shown and not on its way out.
  bool isOpen() const;
  // When the pop-up was last shown (frame), for finding the topmost one.
  uint64_t shownFrame() const { return shownFrame_; }

  void onEnable() override;

 protected:
  // The closing step: button sound (unless `withSound` is false), closing state, and
  // `disablePopup` by name after kCloseDelay.
  void closePopup(bool withSound = true);
  // Runs after the opening state has started, every time the pop-up is shown.
  virtual void onShown() {}

 private:
  std::string opening_, closing_;
  bool closingNow_ = false;
  uint64_t shownFrame_ = 0;
};

}  // namespace game
