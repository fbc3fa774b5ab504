/*
 * Stores the seed and the character before the objects are built, then builds the game-wide
 * objects, sets the field size and loads the race scene. Extra roads come last, since they are
 * spawned through the manager the loaded scene provides.
 */
#include "race_driver.h"

#include "game/art/art_library.h"
#include "game/race/roads_manager.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"

namespace render::test {

void buildRace(pc::Engine& engine, const RaceSetup& setup) {
  art::installArt(engine, false);
  engine.random().setSeed(setup.seed);
  engine.profile().setInt(game::PlayerPrefTag::currentPlayer, setup.character);
  engine.registerScene(game::kRaceScene, "GamePlay", game::buildRaceScene);
  engine.suspendAwake();
  game::buildGameWideObjects(engine);
  engine.resumeAwake();
  // Set before the scene loads, so the race is built with this count.
  if (game::GameManager::instance) game::GameManager::instance->totalPlayers = setup.players;
  engine.loadSceneNow(game::kRaceScene);
  if (setup.extraRoads > 0) {
    engine.frame(1.f / 60.f);  // the generator lays its first pair when it starts
    for (int i = 0; i < setup.extraRoads; ++i)
      if (game::RoadsManager::instance) game::RoadsManager::instance->spawnRoadAndGreenBelt();
  }
}

}  // namespace render::test
