#pragma once
// The offline race's screens: the heads-up display, the game-over screen with its revive
// offer, and the results panel. Every label, image and button the race names is built here
// and wired to `gamePlay`.
#include "engine/engine.h"

namespace game {

class GamePlay;

void buildRaceHud(pc::Engine& engine, GamePlay& gamePlay);

}  // namespace game
