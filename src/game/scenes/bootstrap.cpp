#include "scenes/bootstrap.h"

#include "scenes/scenes.h"
#include "scenes/shell_objects.h"
#include "shell/game_manager.h"

namespace game {

void startGame(pc::Engine& engine, int scene, int players) {
  registerScenes(engine);
  if (scene != kMenuScene) {
    engine.suspendAwake();
    buildGameWideObjects(engine);
    engine.resumeAwake();
    if (GameManager::instance) GameManager::instance->totalPlayers = players > 0 ? players : engine.random().range(92, 98);
  }
  engine.loadSceneNow(scene);
}

}  // namespace game
