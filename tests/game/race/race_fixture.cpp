/*
 * Starts a seeded race without a window and turns seconds, pointer presses and target positions
 * into engine frames. startRace() has to come first, since the player and strip lookups need a
 * loaded race.
 */
#include "race_fixture.h"

#include "game/race/roads_manager.h"
#include "game/scenes/menu_services.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_manager.h"

namespace game::test {

void RaceFixture::startRace(int players, uint32_t seed) {
  engine.random().setSeed(seed);
  registerScenes(engine);
  engine.suspendAwake();
  buildGameWideObjects(engine);
  buildGameWideServices(engine);
  engine.resumeAwake();
  // Set between waking the game-wide objects, which provide the instance, and loading the race
  // that uses the count.
  GameManager::instance->totalPlayers = players;
  engine.loadSceneNow(1);
  frame();
}

void RaceFixture::run(float seconds) {
  // Rounds to the nearest whole frame, so 0.45 s gives 27.
  int n = static_cast<int>(seconds / kFrame + 0.5f);
  for (int i = 0; i < n; ++i) frame();
}

void RaceFixture::press() { engine.input().setPointer(true, {540, 1200}); }
void RaceFixture::release() { engine.input().setPointer(false, {540, 1200}); }

void RaceFixture::hold(float seconds) {
  press();
  run(seconds);
  release();
}

void RaceFixture::holdUntilZ(float z) {
  press();
  for (int guard = 0; guard < 100000; ++guard) {
    float step = player().movementSpeed * kFrame;
    float left = playerZ() - z;
    if (left <= 1e-5f) break;
    // The last frame is shortened to left / speed, so the walk ends on z instead of overshooting
    // by part of a step.
    frame(left < step ? left / player().movementSpeed : kFrame);
  }
}

pc::Vec3 RaceFixture::markerOf(int belt) {
  pc::Transform& strip = RoadsManager::instance->roadAndGreenBeltParentObject->transform();
  // Belts sit at odd child indices with roads between them: belt 0 is child 1, belt 3 is child 7.
  pc::Transform* seg = strip.getChild(1 + 2 * belt);
  return seg->getChild(2)->getChild(0)->position();
}

}  // namespace game::test
