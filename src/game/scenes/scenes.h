#pragma once
// The game's scenes: 0 the menu, 1 the offline race (and later the multiplayer race by name).
#include "engine/engine.h"

namespace game {

inline constexpr int kMenuScene = 0;
inline constexpr int kRaceScene = 1;
inline constexpr int kMultiplayerRaceScene = 2;  // loaded by its name, "GamePlayMultiplayer"

void registerScenes(pc::Engine& engine);

// One builder per scene, each in its own file.
void buildMenuScene(pc::Engine& engine);
void buildRaceScene(pc::Engine& engine);
void buildMultiplayerRaceScene(pc::Engine& engine);

}  // namespace game
