#include "game/race/road_controller.h"

#include "game/race/car_ai.h"
#include "game/race/game_play.h"

namespace game {

float RoadController::spawnIntervalFor(const Tuning& tuning, RoadType type, int mode, pc::Random& random) {
  if (mode < 0 || mode > 2) mode = 0;
  switch (type) {
    case RoadType::OneLane: return tuning.interval[0][mode];
    case RoadType::TwoLane: return tuning.interval[1][mode];
    case RoadType::ThreeLane: return tuning.interval[2][mode];
    default: return random.range(tuning.wideMin, tuning.wideMax);
  }
}

void RoadController::start() {
  int mode = GamePlay::instance ? static_cast<int>(GamePlay::instance->gameMode) : 0;
  carSpawnTime = spawnIntervalFor(tuning, roadType, mode, engine().random());
  startCoroutine("spawnCars", spawnCars());
}

int RoadController::getUniqueLane() {
  int count = static_cast<int>(rightCarPositionsObject.size());
  do { laneNumber = engine().random().range(0, count - 1); } while (laneNumber == previousLaneNumber && count > 1);
  previousLaneNumber = laneNumber;
  return laneNumber;
}

pc::Routine RoadController::spawnCars() {
  for (;;) {
    if (GamePlay::instance && GamePlay::instance->isGameEndCompletely) co_return;
    bool right = roadSide == RoadSide::right;
    const auto& markers = right ? rightCarPositionsObject : leftCarPositionsObject;
    spawnRotation = right ? pc::Quat::euler(0, 180, 0) : pc::Quat{};
    int lane = (roadType == RoadType::FiveLane || roadType == RoadType::SixLane)
                   ? getUniqueLane()
                   : engine().random().range(0, static_cast<int>(markers.size()) - 1);
    int car = engine().random().range(0, static_cast<int>(carsObject.size()) - 1);
    spawnPosition = markers[static_cast<size_t>(lane)]->transform().position();
    tempCarObject = engine().instantiate(carsObject[static_cast<size_t>(car)], spawnPosition, spawnRotation);
    if (tempCarObject)
      if (auto* ai = tempCarObject->getComponent<CarAI>())
        ai->carSide = right ? CarAI::CarSide::right : CarAI::CarSide::left;
    ++carsSpawned_;
    co_await pc::waitForSeconds(carSpawnTime);
  }
}

}  // namespace game
