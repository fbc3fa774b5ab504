#pragma once
// The templates of the offline race: green belts, roads of every lane count, cars, pickups,
// effects, AI chickens and the fallen-chicken entry.
#include <string>
#include <vector>

#include "engine/engine.h"

namespace game {

struct RaceTemplates {
  std::vector<std::string> greenBelts;
  std::vector<std::string> roads;
  std::vector<std::string> cars;
  std::vector<std::string> aiChickens;
  std::string coin, speedPickup, shieldPickup;
  std::string speedBurst, blast, diedEntry;
};

// Registers every race template (again is harmless) and returns their names.
RaceTemplates registerRaceTemplates(pc::Engine& engine);

}  // namespace game
