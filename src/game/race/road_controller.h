#pragma once
// A road segment: spawns cars into its lanes, all from the road's side, until the race ends.
#include <vector>

#include "engine/engine.h"
#include "game/race/car_ai.h"

namespace game {

class RoadController final : public pc::Behaviour {
 public:
  enum class RoadType { OneLane = 0, TwoLane = 1, ThreeLane = 2, FiveLane = 3, SixLane = 4 };
  enum class RoadSide { right = 0, left = 1, none = 2 };

  // The spawn intervals; the scene builder sets them (game/scenes/race_tuning.h).
  struct Tuning {
    float interval[3][3] = {};       // one-, two- and three-lane roads, per difficulty
    float wideMin = 0, wideMax = 0;  // five- and six-lane roads draw from this range
    // The next car, before it appears at the strip's edge, is foreseen in every lane of the
    // road (its lane is drawn when it comes) by the chickens up to this far from the edge
    // along x, as a car of the longest kind.
    float nextCarLook = 0;
    float nextCarHalfLength = 0;
  };
  Tuning tuning;

  RoadType roadType = RoadType::OneLane;
  RoadSide roadSide = RoadSide::none;
  std::vector<pc::Prefab> carsObject;
  std::vector<pc::GameObject*> rightCarPositionsObject;
  std::vector<pc::GameObject*> leftCarPositionsObject;
  float carSpawnTime = 1.f;
  int laneNumber = 0;
  int previousLaneNumber = 0;
  pc::Vec3 spawnPosition;
  pc::Quat spawnRotation;
  pc::GameObject* tempCarObject = nullptr;

  // Spawn interval of a road of `type` started in difficulty `mode` (0 easy, 1 medium, 2 hard).
  static float spawnIntervalFor(const Tuning& tuning, RoadType type, int mode, pc::Random& random);

  // A lane different from the previous one; five- and six-lane roads use it.
  int getUniqueLane();
  pc::Routine spawnCars();
  // Cars this road has spawned so far.
  int carsSpawned() const { return carsSpawned_; }

  // Game time the next car is due (negative before the first one).
  double nextCarAt() const { return nextCarAt_; }

  void start() override;
  void fixedUpdate() override;
  void onDestroy() override;
  std::string typeName() const override { return "RoadController"; }

 private:
  int carsSpawned_ = 0;
  double nextCarAt_ = -1;
  bool haveCar_ = false;
  CarAI::Tuning carTuning_;  // of the cars it spawns (all share the scene's tuning)
  float carHalfDepth_ = 0;
  class GamePlay* sleepingIn_ = nullptr;  // the director that wakes it (GamePlay::sleepUntilFieldNear)
};

}  // namespace game
