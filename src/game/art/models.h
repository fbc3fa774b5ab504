#pragma once
// The procedural voxel models, one builder per family. All deterministic: the same name always
// gives the same mesh.
#include <string>

#include "engine/art_library.h"

namespace art {

// Player characters 0..9: each its own colours and headwear; facing +z, feet at y = 0, ~1.3 tall.
pc::MeshData buildPlayerChicken(int character);
// AI looks 0..kAiLooks-1: plain farm chickens in different feathers.
pc::MeshData buildAiChicken(int look);
// Cars 0..kCarKinds-1, facing +x, wheels on y = 0.
pc::MeshData buildCar(int kind);
// A road of 1, 2, 3, 5 or 6 lanes with kerbs and markings.
pc::MeshData buildRoad(int lanes);
// A green belt variant with grass, tufts, trees and stones; `depth` along -z.
pc::MeshData buildGreenBelt(int variant, float depth);
pc::MeshData buildScenery();
pc::MeshData buildTree(int variant);
pc::MeshData buildStone(int variant);
pc::MeshData buildGrassTuft();
pc::MeshData buildCoin();
pc::MeshData buildSpeedPickup();
pc::MeshData buildShieldPickup();
pc::MeshData buildLandingMarker();
pc::MeshData buildShieldBubble();
// Place crowns 0..2, rank crowns 0..6 and the AI's decorative crown; base on y = 0.
pc::MeshData buildPlaceCrown(int place);
pc::MeshData buildRankCrown(int tier);
pc::MeshData buildDecorativeCrown();

// Builds any catalogued mesh by name; false for an unknown one.
bool buildMeshByName(const std::string& name, pc::MeshData& out);

}  // namespace art
