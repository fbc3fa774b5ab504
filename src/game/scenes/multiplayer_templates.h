#pragma once
// The templates of the online race: one networked chicken per character, green belts with a
// landing marker per human lane, and roads with a fixed car order. Cars and AI chickens are
// the offline race's.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/scenes/race_templates.h"

namespace game {

struct MultiplayerTemplates {
  RaceTemplates race;
  std::vector<std::string> chickens;  // by character number
  std::vector<std::string> greenBelts;
  std::vector<std::string> roads;  // by road type
};

// Registers every template of the scene (again is harmless); the camera rig's animator is the
// one the chickens sway.
MultiplayerTemplates registerMultiplayerTemplates(pc::Engine& engine);

}  // namespace game
