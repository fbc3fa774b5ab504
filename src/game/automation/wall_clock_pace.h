#pragma once
// Keeps a headless run's game time to the wall clock while it plays online: the other clients
// are real processes, so running ahead of them would make every wait and timeout meaningless.
// Offline runs are not slowed at all.
#include <chrono>

#include "engine/engine.h"

namespace game {

class WallClockPacer {
 public:
  explicit WallClockPacer(pc::Engine& engine) : engine_(engine) {}
  // Call after each frame: while the online session keeps the wall clock, sleeps until the wall
  // clock has caught up with game time (falling behind by more than a moment starts afresh, so a
  // stall is not followed by a burst).
  void afterFrame();

 private:
  pc::Engine& engine_;
  bool anchored_ = false;
  std::chrono::steady_clock::time_point wall0_;
  double game0_ = 0;
};

}  // namespace game
