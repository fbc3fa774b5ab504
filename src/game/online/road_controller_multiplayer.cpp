/*
 * Puts cars on one road with a repeating coroutine. start() rewinds the cursors and, in a
 * multiplayer game only, picks the interval and launches spawnCars(). Each pass there places one
 * car, then moves two independent cursors, one over the car templates and one over the lane
 * markers. Nothing random enters the choice, so the order depends on the configured lists and the
 * side alone.
 */
#include "game/online/road_controller_multiplayer.h"

#include "game/race/car_ai.h"
#include "game/shell/game_manager.h"

namespace game {

float RoadControllerMultiplayer::spawnIntervalFor(RoadType type) {
  switch (type) {
    case RoadType::OneLane: return 1.f;
    case RoadType::TwoLane: return 0.6f;
    case RoadType::ThreeLane: return 0.5f;
    // FiveLane and SixLane share this interval.
    default: return 0.3f;
  }
}

void RoadControllerMultiplayer::start() {
  scenerioNumber = currentCarNumber = leftCurrentPositionNumber = rightCurrentPositionNumber = 0;
  totalCarsCount = carsTypeList.empty() ? 0 : static_cast<int>(carsTypeList[0].carSpawnScenerios.size());
  if (!GameManager::instance || !GameManager::instance->isMultiplayerGame) return;
  carSpawnTime = spawnIntervalFor(roadType);
  startCoroutine("spawnCars", spawnCars());
}

pc::Routine RoadControllerMultiplayer::spawnCars() {
  for (;;) {
    // Read again on every pass; RoadSide::none is treated as left.
    bool right = roadSide == RoadSide::right;
    const auto& markers = right ? rightCarPositionsObject : leftCarPositionsObject;
    int& lane = right ? rightCurrentPositionNumber : leftCurrentPositionNumber;
    // Ends the routine for good, and keeps the indexing and both modulo steps below away from
    // empty lists.
    if (markers.empty() || totalCarsCount == 0) co_return;
    spawnRotation = right ? pc::Quat::euler(0, 180, 0) : pc::Quat{};
    spawnPosition = markers[static_cast<size_t>(lane)]->transform().position();
    const auto& cars = carsTypeList[static_cast<size_t>(scenerioNumber)].carSpawnScenerios;
    tempCarObject = engine().instantiate(cars[static_cast<size_t>(currentCarNumber)], spawnPosition, spawnRotation);
    if (tempCarObject)
      if (auto* ai = tempCarObject->getComponent<CarAI>())
        ai->carSide = right ? CarAI::CarSide::right : CarAI::CarSide::left;
    // The cursors wrap separately: with 3 markers and 4 cars the same pairing returns after 12
    // cars. They advance even when no object was created, so the sequence keeps its step.
    lane = (lane + 1) % static_cast<int>(markers.size());
    currentCarNumber = (currentCarNumber + 1) % totalCarsCount;
    ++carsSpawned_;
    co_await pc::waitForSeconds(carSpawnTime);
  }
}

}  // namespace game
