/*
 * Gives the engine the index, name and builder function of the menu and both race scenes.
 */
#include "game/scenes/scenes.h"

namespace game {

void registerScenes(pc::Engine& engine) {
  engine.registerScene(kMenuScene, "MainMenu", buildMenuScene);
  engine.registerScene(kRaceScene, "GamePlay", buildRaceScene);
  engine.registerScene(kMultiplayerRaceScene, "GamePlayMultiplayer", buildMultiplayerRaceScene);
}

}  // namespace game
