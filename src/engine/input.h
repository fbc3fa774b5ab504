#pragma once
// Pointer, touch, key and axis input. The platform writes a frame's state before the frame;
// the game reads it. The primary pointer merges the mouse's left button, the first touch and
// the space bar, so "holding the screen" is one question.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"

namespace pc {

struct Touch {
  enum class Phase { Began, Moved, Stationary, Ended, Canceled };
  int fingerId = 0;
  Vec2 position;
  Phase phase = Phase::Began;
};

class Input {
 public:
  // ---- game side ----
  bool pointerHeld() const { return held_; }
  bool pointerPressed() const { return pressed_; }    // went down this frame
  bool pointerReleased() const { return released_; }  // went up this frame
  Vec2 pointerPosition() const { return position_; }
  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  float axis(const std::string& name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.f : it->second;
  }
  bool keyHeld(const std::string& key) const { return keys_.count(key) && keys_.at(key); }
  bool escapePressed() const { return escapePressed_; }

  // ---- platform side ----
  // Sets the primary pointer for the coming frame; edges are derived from the previous state.
  void setPointer(bool down, Vec2 pos) {
    pressed_ = pressed_ || (down && !held_);
    released_ = released_ || (!down && held_);
    held_ = down;
    position_ = pos;
  }
  void setTouches(std::vector<Touch> t) { touches_ = std::move(t); }
  void setAxis(const std::string& name, float v) { axes_[name] = v; }
  void setKey(const std::string& key, bool down) { keys_[key] = down; }
  void pressEscape() { escapePressed_ = true; }
  // Clears the one-frame edges; the engine calls it at the end of every frame.
  void endFrame() {
    pressed_ = released_ = false;
    escapePressed_ = false;
  }

 private:
  bool held_ = false, pressed_ = false, released_ = false, escapePressed_ = false;
  Vec2 position_;
  std::vector<Touch> touches_;
  std::unordered_map<std::string, float> axes_;
  std::unordered_map<std::string, bool> keys_;
};

}  // namespace pc
