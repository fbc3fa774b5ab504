/*
 * Draws a speed from the race's difficulty at start, using the lowest band without a director,
 * then advances its object by it each frame.
 */
#include "game/race/car_movement.h"

#include "game/race/game_play.h"

namespace game {

void CarMovement::start() {
  int mode = GamePlay::instance ? static_cast<int>(GamePlay::instance->gameMode) : 0;
  auto& r = engine().random();
  movementSpeed = mode == 2 ? r.range(14.f, 16.f) : mode == 1 ? r.range(12.f, 14.f) : r.range(10.f, 12.f);
}

void CarMovement::update() {
  transform().translate(pc::Vec3::forward() * (movementSpeed * 3.f * engine().time().deltaTime()));
}

}  // namespace game
