#pragma once
// Starting the game: the scenes registered, the game-wide objects up, the first scene loaded.
#include "engine/engine.h"

namespace game {

// Starts in `scene` as at launch. For a start outside the menu, the game-wide objects the
// menu would bring are built first, and GameManager.totalPlayers is `players` (or, when 0,
// a count as the menu draws it: 92 to 98).
void startGame(pc::Engine& engine, int scene, int players = 0);

}  // namespace game
