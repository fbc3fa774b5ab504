#pragma once
// A road of the online race: cars from a fixed template order, cycling through the side's lane
// markers, at a fixed interval by road type; the same sequence on every client.
#include <vector>

#include "engine/engine.h"

namespace game {

class RoadControllerMultiplayer final : public pc::Behaviour {
 public:
  enum class RoadType { OneLane = 0, TwoLane = 1, ThreeLane = 2, FiveLane = 3, SixLane = 4 };
  enum class RoadSide { right = 0, left = 1, none = 2 };
  struct carsType {
    std::vector<pc::Prefab> carSpawnScenerios;
  };

  RoadType roadType = RoadType::OneLane;
  RoadSide roadSide = RoadSide::none;
  std::vector<carsType> carsTypeList;
  std::vector<pc::GameObject*> rightCarPositionsObject;
  std::vector<pc::GameObject*> leftCarPositionsObject;
  float carSpawnTime = 1.f;
  int scenerioNumber = 0;
  int currentCarNumber = 0;
  int totalCarsCount = 0;
  int leftCurrentPositionNumber = 0;
  int rightCurrentPositionNumber = 0;
  pc::Vec3 spawnPosition;
  pc::Quat spawnRotation;
  pc::GameObject* tempCarObject = nullptr;

  // Seconds between two cars of a road of `type`.
  static float spawnIntervalFor(RoadType type);
  int carsSpawned() const { return carsSpawned_; }

  void start() override;
  std::string typeName() const override { return "RoadControllerMultiplayer"; }

 private:
  pc::Routine spawnCars();
  int carsSpawned_ = 0;
};

}  // namespace game
