#include "game/scenes/bootstrap.h"

#include "game/scenes/menu_services.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/services/game_sparks_manager.h"
#include "game/services/leader_board.h"
#include "game/shell/game_manager.h"
#include "game/shell/store_links.h"

namespace game {

void startGame(pc::Engine& engine, int scene, int players) {
  openStoreLinksAsWebPages(engine);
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
    if (GameManager::instance)
      GameManager::instance->totalPlayers = players > 0 ? players : engine.random().range(92, 98);
  }
  engine.loadSceneNow(scene);
}

}  // namespace game
