#include "game/race/road_controller.h"

#include <algorithm>
#include <limits>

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

// The next car, foreseen before it appears: in each lane of the road it is placed as far
// behind the lane's marker as the fastest car of the race drives until it is due, so the
// chickens near the edge it comes from are warned of it as of a car on its way. Its speed is
// drawn when it comes: the pass is widened by the spread of arrival times over the look.
void RoadController::fixedUpdate() {
  GamePlay* gp = GamePlay::instance;
  if (!gp || !haveCar_ || nextCarAt_ < 0 || tuning.nextCarLook <= 0) return;
  if (GamePlay::instance->isGameEndCompletely) return;
  const double now = engine().time().time();
  int mode = static_cast<int>(gp->gameMode);
  if (mode < 0 || mode > 2) mode = 0;
  const float fast = carTuning_.speedMax[mode], slow = carTuning_.speedMin[mode];
  if (fast <= 0 || slow <= 0) return;
  const float due = static_cast<float>(std::max(0.0, nextCarAt_ - now));
  const bool right = roadSide == RoadSide::right;
  const float dirX = right ? 1.f : -1.f;  // right-hand roads send their cars towards +x
  const float behind = fast * due;
  const float slack = tuning.nextCarLook / slow - tuning.nextCarLook / fast + 1.f / 60;
  const float reach = carHalfDepth_ + carTuning_.chickenHalfSize + carTuning_.sideMargin + carTuning_.backOff +
                      carTuning_.watchBehind + 1.f;
  bool any = false;
  float zLow = std::numeric_limits<float>::infinity(), zHigh = -zLow;
  const auto& markers = right ? rightCarPositionsObject : leftCarPositionsObject;
  for (pc::GameObject* marker : markers) {
    pc::Vec3 at = marker->transform().position();
    zLow = std::min(zLow, at.z);
    zHigh = std::max(zHigh, at.z);
    if (!gp->liveAIWithin(at.z, reach)) continue;
    any = true;
    at.x -= dirX * behind;
    CarAI::warnField(*gp, carTuning_,
                     {at, dirX, fast, tuning.nextCarHalfLength, carHalfDepth_, behind + tuning.nextCarLook, slack},
                     nullptr);
  }
  // No lane in reach of the field: asleep until it is (the director wakes it).
  if (!any && !markers.empty()) gp->sleepUntilFieldNear(this, sleepingIn_, zLow, zHigh, reach);
}

void RoadController::onDestroy() {
  if (sleepingIn_) sleepingIn_->forgetSleeper(this, sleepingIn_);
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
      if (auto* ai = tempCarObject->getComponent<CarAI>()) {
        ai->carSide = right ? CarAI::CarSide::right : CarAI::CarSide::left;
        carTuning_ = ai->tuning;
        carHalfDepth_ = std::max(carHalfDepth_, ai->halfDepth());
        haveCar_ = true;
      }
    ++carsSpawned_;
    nextCarAt_ = engine().time().time() + carSpawnTime;
    co_await pc::waitForSeconds(carSpawnTime);
  }
}

}  // namespace game
