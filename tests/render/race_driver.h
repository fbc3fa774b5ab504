#pragma once
// Builds the offline race the way a run that starts in it would, for render tests, the
// screenshot tool and the benchmark: art installed, game-wide objects up, scene 1 loaded.
#include "engine/engine.h"

namespace render::test {

struct RaceSetup {
  int players = 98;  // the whole field, the player included
  unsigned seed = 7;
  int extraRoads = 0;  // road and green belt pairs laid at once beyond the first
  int character = 0;   // stored "currentPlayer"
};

void buildRace(pc::Engine& engine, const RaceSetup& setup);

}  // namespace render::test
