/*
 * Holds the game to the steady clock by comparing how far both have moved since a common anchor,
 * sleeping off a lead and setting a new anchor after a long lag.
 */
#include "game/automation/wall_clock_pace.h"

#include <thread>

#include "game/online/online_session.h"

namespace game {

namespace {
constexpr double kMostBehind = 0.25;  // seconds of game time the run may lag before it starts afresh
}

void WallClockPacer::afterFrame() {
  OnlineSession* s = existingOnlineSession(engine_);
  if (!s || !s->keepsWallClock()) {
    anchored_ = false;
    return;
  }
  const double game = engine_.time().unscaledTime();
  const auto wall = std::chrono::steady_clock::now();
  if (!anchored_) {
    anchored_ = true;
    wall0_ = wall;
    game0_ = game;
    return;
  }
  // With 2.0 s of game time and 1.9 s of wall time since the anchor, this sleeps 0.1 s. A lag
  // within kMostBehind is caught up by not sleeping.
  const double ahead = (game - game0_) - std::chrono::duration<double>(wall - wall0_).count();
  if (ahead > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
  } else if (ahead < -kMostBehind) {
    wall0_ = wall;
    game0_ = game;
  }
}

}  // namespace game
