#pragma once
// The race's values a script can read: roads, place, distance, alive, aiAlive, coins,
// gameMode, player.x/y/z, cars, and raceState (a compact dump the replay check compares).
#include <string>

#include "engine/engine.h"

namespace game {

void registerRaceProbes(pc::Engine& engine);
// The compact race-state dump (also the `raceState` probe); empty outside the race.
std::string raceStateDump(pc::Engine& engine);

}  // namespace game
