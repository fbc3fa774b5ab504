#pragma once
// Recorded runs: the seed, the start, the profile as it was, and every input with the frame
// it came before. Playing one back on a headless engine ends in the same state, bit for bit.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace game {

struct InputEvent {
  enum class Kind { Pointer, Click, Type };
  uint64_t frame = 0;
  Kind kind = Kind::Pointer;
  bool down = false;  // pointer
  float x = 0, y = 0;
  std::string name;  // click, type
  std::string text;  // type
};

struct Replay {
  uint32_t seed = 0;
  int scene = 1;
  int players = 0;  // 0: as the menu would draw
  float frameTime = 1.0f / 60.0f;
  // The profile at the start of the run: key -> (type letter i/f/s, value text).
  std::map<std::string, std::pair<char, std::string>> profile;
  std::vector<InputEvent> events;
  uint64_t endFrame = 0;

  std::string save() const;
  // Parses a saved replay; false with `error` set on malformed text.
  static bool load(const std::string& text, Replay& out, std::string& error);
  void captureProfile(const pc::ProfileStore& store);
  void restoreProfile(pc::ProfileStore& store) const;
};

// Applies one recorded event to the engine (pointer state, a button press, typed text).
// Returns false with `error` when a named object is missing or refuses.
bool applyInputEvent(pc::Engine& engine, const InputEvent& ev, std::string& error);

}  // namespace game
