// Crowns: three place crowns, seven rank crowns and the AI's decorative one.
#include <cstdint>

#include "game/art/models.h"
#include "game/art/palette.h"
#include "game/art/voxel_builder.h"

namespace art {
namespace {

namespace pal = palette;

struct CrownLook {
  uint32_t metal, gem;
  float size;
  int spikes;  // 3 or 5 spikes along each side
};

void crown(VoxelBuilder& b, const CrownLook& c) {
  float s = c.size, t = 0.06f * s;
  float h = 0.18f * s, half = 0.25f * s;
  // The band: four walls around a square.
  b.box({-half, 0, -half}, {half, h, -half + t}, c.metal);
  b.box({-half, 0, half - t}, {half, h, half}, c.metal);
  b.box({-half, 0, -half + t}, {-half + t, h, half - t}, c.metal);
  b.box({half - t, 0, -half + t}, {half, h, half - t}, c.metal);
  // Spikes on the corners and the middles of the sides.
  float sh = 0.14f * s, sw = 0.05f * s;
  for (float x : {-half, 0.f, half})
    for (float z : {-half, 0.f, half}) {
      if (x == 0.f && z == 0.f) continue;
      if (c.spikes < 5 && x != 0.f && z != 0.f) continue;
      float xx = x == -half ? x + sw : (x == half ? x - sw : x);
      float zz = z == -half ? z + sw : (z == half ? z - sw : z);
      b.box({xx - sw, h, zz - sw}, {xx + sw, h + sh, zz + sw}, c.metal);
      b.box({xx - sw * 0.6f, h + sh, zz - sw * 0.6f}, {xx + sw * 0.6f, h + sh + sw * 1.2f, zz + sw * 0.6f}, c.gem);
    }
  // A gem on the front and one on the back.
  b.box({-0.05f * s, h * 0.25f, half - 0.01f}, {0.05f * s, h * 0.75f, half + 0.02f * s}, c.gem);
  b.box({-0.05f * s, h * 0.25f, -half - 0.02f * s}, {0.05f * s, h * 0.75f, -half + 0.01f}, c.gem);
}

const CrownLook kPlace[3] = {{pal::kGold, pal::kRuby, 1.3f, 5},
                             {pal::kSilver, pal::kSapphire, 1.15f, 5},
                             {pal::kBronze, pal::kEmerald, 1.05f, 3}};
const CrownLook kRank[7] = {
    {pal::kDiamond, 0xffffff, 1.35f, 5},
    {pal::kGold, pal::kRuby, 1.25f, 5},
    {pal::kSilver, pal::kSapphire, 1.15f, 5},
    {pal::kBronze, pal::kEmerald, 1.1f, 5},
    {0x4ad295, 0xffffff, 1.f, 3},
    {0xa06cd5, pal::kGold, 0.95f, 3},
    {0xa9784e, 0xf4f1de, 0.9f, 3},
};

}  // namespace

pc::MeshData buildPlaceCrown(int place) {
  VoxelBuilder b;
  crown(b, kPlace[((place % 3) + 3) % 3]);
  return b.finish();
}

pc::MeshData buildRankCrown(int tier) {
  VoxelBuilder b;
  crown(b, kRank[((tier % 7) + 7) % 7]);
  return b.finish();
}

pc::MeshData buildDecorativeCrown() {
  VoxelBuilder b;
  crown(b, {pal::kGold, pal::kEmerald, 0.9f, 3});
  return b.finish();
}

}  // namespace art
