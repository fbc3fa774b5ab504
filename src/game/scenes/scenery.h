#pragma once
// The meadow beyond a race's laid strip, the same in every race scene: kSceneryTiles tiles of
// scenery ground that follow the strip's end on to the fog (no colliders, no cars).
#include "engine/components.h"
#include "engine/engine.h"
#include "game/art/mesh_names.h"
#include "game/race/endless_ground.h"
#include "game/scenes/race_tuning.h"

namespace game {

inline EndlessGround* buildEndlessGround(pc::Engine& engine, pc::GameObject* strip) {
  auto* scenery = engine.createObject("EndlessGround")->addComponent<EndlessGround>();
  scenery->stripParent = strip;
  scenery->tileDepth = art::kSceneryDepth;
  for (int i = 0; i < race_tuning::kSceneryTiles; ++i) {
    auto* tile = engine.createObject("SceneryGround", &scenery->gameObject()->transform());
    tile->addComponent<pc::MeshRenderer>()->mesh = art::kScenery;
    scenery->tiles.push_back(tile);
  }
  return scenery;
}

}  // namespace game
