#include "game/scenes/scenes.h"

namespace game {

void registerScenes(pc::Engine& engine) {
  engine.registerScene(kMenuScene, "MainMenu", buildMenuScene);
  engine.registerScene(kRaceScene, "GamePlay", buildRaceScene);
}

}  // namespace game
