#include "scenes/bootstrap.h"

#include "scenes/menu_services.h"
#include "scenes/scenes.h"
#include "scenes/shell_objects.h"
#include "services/game_sparks_manager.h"
#include "services/leader_board.h"
#include "shell/game_manager.h"

namespace game {

void startGame(pc::Engine& engine, int scene, int players) {
  registerScenes(engine);
  if (scene != kMenuScene) {
    // The game-wide singletons the menu scene would have brought. The menu's own copies
    // later hand their scene parts (the leaderboard lists) to these and remove themselves.
    engine.suspendAwake();
    buildGameWideObjects(engine);
    buildGameWideServices(engine);
    engine.createObject("GameSparksManager")->addComponent<GameSparksManager>();
    engine.createObject("LeaderBoard")->addComponent<LeaderBoard>();
    engine.resumeAwake();
    if (GameManager::instance) GameManager::instance->totalPlayers = players > 0 ? players : engine.random().range(92, 98);
  }
  engine.loadSceneNow(scene);
}

}  // namespace game
