#pragma once
// Lays the online race's strip on a fixed clock from fixed template orders, so every client
// lays the same world without a word on the network: one green belt and one road every
// `layInterval` seconds from the scene's start, for as long as the scene lives.
#include <vector>

#include "engine/engine.h"

namespace game {

class RoadsManagerMultiPlayer final : public pc::Behaviour {
 public:
  static RoadsManagerMultiPlayer* instance;

  struct roadsType {
    std::vector<pc::Prefab> roadSpawnScenerio;
  };

  std::vector<roadsType> roadsTypeList;
  std::vector<pc::Prefab> greenBeltObjects;
  pc::GameObject* roadAndGreenBeltParentObject = nullptr;
  pc::Prefab coinObject, speedPowerupObject;
  pc::GameObject* tempObject = nullptr;
  pc::GameObject* tempRoadObject = nullptr;
  pc::GameObject* tempGreenBeltObject = nullptr;
  bool carFromRight = false;
  int roadScenerioNumber = 0;
  int numberOfRoads = 0;
  int tempRoadNumber = 0;
  int tempGreenBeltNumber = 0;
  bool isPowerupAvailable = false;  // nothing in the online race sets it
  int randomPower = 0;
  float layInterval = 4.f;

  // Pairs laid so far.
  int pairsLaid() const { return pairsLaid_; }

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "RoadsManagerMultiPlayer"; }

 private:
  void spawnRoadAndGreenBelt();
  pc::Routine layingRoutine();
  int pairsLaid_ = 0;
};

}  // namespace game
