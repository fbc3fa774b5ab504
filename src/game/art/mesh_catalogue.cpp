// Name → builder for every catalogued mesh.
#include <string>

#include "game/art/mesh_names.h"
#include "game/art/models.h"

namespace art {

namespace {
// Parses `prefix` + a number in [0, count); -1 otherwise.
int indexAfter(const std::string& name, const std::string& prefix, int count) {
  // The size test demands at least one character after the prefix, so a bare "car_" gives -1.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  int v = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    // The limit on v stops long numbers before they overflow: v is at most 1000 when multiplied,
    // so it never passes 10009. Leading zeros are accepted, and "car_01" gives 1.
    if (name[i] < '0' || name[i] > '9' || v > 1000) return -1;
    v = v * 10 + (name[i] - '0');
  }
  return v < count ? v : -1;
}
}  // namespace

// Tries each name in turn and leaves out untouched when none matches.
bool buildMeshByName(const std::string& name, pc::MeshData& out) {
  int i;
  // The comma builds the mesh into out, then returns true.
  if ((i = indexAfter(name, "chicken_player_", kPlayerCharacters)) >= 0) return out = buildPlayerChicken(i), true;
  if ((i = indexAfter(name, "chicken_ai_", kAiLooks)) >= 0) return out = buildAiChicken(i), true;
  if ((i = indexAfter(name, "car_", kCarKinds)) >= 0) return out = buildCar(i), true;
  // Only these lane counts are built; "road_4lane" falls through to false.
  for (int lanes : {1, 2, 3, 5, 6})
    if (name == road(lanes)) return out = buildRoad(lanes), true;
  // Compares whole names because variant 0 carries no number.
  for (int v = 0; v < kGreenBeltVariants; ++v)
    if (name == greenBelt(v)) return out = buildGreenBelt(v, kGreenBeltDepth), true;
  // Passes 4, one past the belt variants 0 to 3, so the start ground has a variant number of its
  // own.
  if (name == kStartGround) return out = buildGreenBelt(kGreenBeltVariants, kStartGroundDepth), true;
  if (name == kScenery) return out = buildScenery(), true;
  if (name == kTree) return out = buildTree(0), true;
  if (name == kStone) return out = buildStone(0), true;
  if (name == kGrassTuft) return out = buildGrassTuft(), true;
  if (name == kCoin) return out = buildCoin(), true;
  if (name == kSpeedPickup) return out = buildSpeedPickup(), true;
  if (name == kShieldPickup) return out = buildShieldPickup(), true;
  if (name == kLandingMarker) return out = buildLandingMarker(), true;
  if (name == kShieldBubble) return out = buildShieldBubble(), true;
  if (name == kDecorativeCrown) return out = buildDecorativeCrown(), true;
  if ((i = indexAfter(name, "crown_place_", 3)) >= 0) return out = buildPlaceCrown(i), true;
  if ((i = indexAfter(name, "crown_rank_", 7)) >= 0) return out = buildRankCrown(i), true;
  return false;
}

}  // namespace art
