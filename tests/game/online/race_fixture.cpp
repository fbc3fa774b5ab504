/*
 * Builds the game-wide state a race needs, loads the race scene and steps it in fixed frames, with
 * readers for what is on screen. Call setUpGame before loadRace, as the scene runs on the match
 * flags set there.
 */
#include "race_fixture.h"

#include "engine/ui.h"
#include "game/scenes/menu_services.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_manager.h"
#include "game/shell/object_lookup.h"

namespace game::test {

void MpRaceFixture::setUpGame(bool online, int bots, int nameSeed, uint32_t seed) {
  engine.log().setLevel(pc::LogLevel::Off);
  engine.random().setSeed(seed);
  registerScenes(engine);
  // Awake is held back until both the objects and the services they may look up exist.
  engine.suspendAwake();
  buildGameWideObjects(engine);
  buildGameWideServices(engine);
  engine.resumeAwake();
  GameManager* g = GameManager::instance;
  g->isMultiplayerGame = true;
  g->isOnlineMode = online;
  g->botsInMultiplayer = online ? 0 : bots;
  g->botsOnlineModeCount = online ? bots : 0;
  g->nameSeedOnlineMode = nameSeed;
}

void MpRaceFixture::loadRace() {
  engine.loadScene("GamePlayMultiplayer");
  frame();
  frame();
}

void MpRaceFixture::run(float seconds) {
  // Rounds to the nearest frame, so float error cannot drop one: 4.05 s gives 243 frames.
  int n = static_cast<int>(seconds / kFrame + 0.5f);
  for (int i = 0; i < n; ++i) frame();
}

std::string MpRaceFixture::label(const std::string& name) {
  pc::GameObject* g = findObject(engine, name, false);
  auto* l = g ? g->getComponent<pc::Label>() : nullptr;
  return l ? l->text : std::string("<none>");
}

bool MpRaceFixture::shown(const std::string& name) {
  pc::GameObject* g = findObject(engine, name, false);
  return g && g->activeInHierarchy();
}

}  // namespace game::test
