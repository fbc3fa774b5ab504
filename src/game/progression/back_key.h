#pragma once
// The back key (Esc, a phone's back button): closes the topmost open pop-up the way its own
// back button would; with none open it runs `onNothingOpen` (the menu opens its quit pop-up).
#include <functional>
#include <string>

#include "engine/object.h"

namespace game {

class Popup;

class BackKey final : public pc::Behaviour {
 public:
  std::function<void()> onNothingOpen;

  // The pop-up the back key acts on now: the one shown last that is still open.
  Popup* topmost() const;
  void pressBack();

  void update() override;
  std::string typeName() const override { return "BackKey"; }
};

}  // namespace game
