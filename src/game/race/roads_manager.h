#pragma once
// Lays the race strip: a green belt and a road at a time, with a pickup on every belt.
#include <vector>

#include "engine/engine.h"

namespace game {

class RoadsManager final : public pc::Behaviour {
 public:
  static RoadsManager* instance;

  std::vector<pc::Prefab> roadsObjects;
  std::vector<pc::Prefab> greenBeltObjects;
  pc::GameObject* roadAndGreenBeltParentObject = nullptr;
  pc::Prefab coinObject;
  pc::Prefab speedPowerupObject;
  pc::Prefab shieldObject;
  pc::GameObject* tempObject = nullptr;
  pc::GameObject* tempGreenBeltObject = nullptr;
  bool carFromRight = false;
  int randomPower = 0;
  int previousRoadNumber = 0;

  // Lays one green belt followed by one road at the far end of the strip.
  void spawnRoadAndGreenBelt();
  // Roads laid so far in this race.
  int roadsLaid() const { return roadsLaid_; }
  // World z of the laid strip's far end (the end marker of its last segment; the strip runs
  // towards -z), or +infinity while nothing is laid.
  float stripEndZ() const;

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "RoadsManager"; }

 private:
  void spawnPowerObject(pc::GameObject* tempPowerObject);
  void spawnShieldPowerObject(pc::GameObject* tempPowerObject);
  int getRandomRoadNumber();
  int roadsLaid_ = 0;
};

}  // namespace game
