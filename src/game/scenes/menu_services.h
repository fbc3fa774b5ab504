#pragma once
// The game-wide service singletons a menu scene carries: AdManager (advert unit ids from the
// settings) and LeaderboardManager (platform leaderboard ids from the settings). Each removes
// itself when a live one already exists, so any scene that can start a run may call this.
#include "engine/engine.h"

namespace game {

void buildGameWideServices(pc::Engine& engine);

}  // namespace game
