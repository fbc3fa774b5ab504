#pragma once
// Moves a widget as its animator's state plays: each named state slides the rect from one
// offset to another over its length, so the opening and closing states of a pop-up (and the
// menu's own states) are seen on screen.
#include <string>
#include <unordered_map>

#include "engine/components.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class UiStateAnimation final : public pc::Behaviour {
 public:
  struct Clip {
    pc::Vec2 from, to;  // offsets from the rect's resting position
    float seconds = 0.35f;
  };

  pc::Animator* animator = nullptr;
  pc::UiRect* target = nullptr;
  pc::Vec2 rest{0, 0};
  std::unordered_map<std::string, Clip> clips;

  void lateUpdate() override;
  // The offset the state shows `time` seconds in.
  pc::Vec2 offsetAt(const std::string& state, float time) const;
  std::string typeName() const override { return "UiStateAnimation"; }
};

}  // namespace game
