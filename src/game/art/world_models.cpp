// The strip (roads, green belts and their props) and the pickups.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/art/mesh_names.h"
#include "game/art/models.h"
#include "game/art/palette.h"
#include "game/art/voxel_builder.h"

namespace art {
namespace {

using pc::Vec3;
namespace pal = palette;

// A tiny deterministic generator for prop placement (independent of the game's random).
struct Hash {
  uint32_t s;
  explicit Hash(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s & 0xffffff) / static_cast<float>(0x1000000);
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

void dashedLine(VoxelBuilder& b, float z, float width, uint32_t color, float dash, float gap) {
  for (float x = -kStripHalfWidth; x < kStripHalfWidth; x += dash + gap)
    b.flat(x, z - width * 0.5f, std::min(x + dash, kStripHalfWidth), z + width * 0.5f, 0.012f, color);
}

}  // namespace

pc::MeshData buildRoad(int lanes) {
  VoxelBuilder b;
  const float w = kStripHalfWidth, depth = roadDepth(lanes);
  // Kerbs on both sides, a little raised.
  b.standing({-w, -0.02f, -kRoadVerge}, {w, 0.06f, 0.f}, pal::kKerb);
  b.standing({-w, -0.02f, -depth}, {w, 0.06f, -depth + kRoadVerge}, pal::kKerb);
  // Worn strips where the wheels run, so lanes read even far away.
  for (int i = 0; i < lanes; ++i) {
    float zc = laneCenterZ(i);
    b.flat(-w, zc - 0.75f, w, zc - 0.45f, 0.006f, pal::kAsphaltDark);
    b.flat(-w, zc + 0.45f, w, zc + 0.75f, 0.006f, pal::kAsphaltDark);
  }
  // Lane markings: dashed white between lanes; on wide roads a solid double yellow in the middle.
  int middle = lanes >= 5 ? lanes / 2 : -1;
  for (int i = 1; i < lanes; ++i) {
    float z = -(kRoadVerge + static_cast<float>(i) * kLaneDepth);
    if (i == middle && lanes % 2 == 0) {
      b.flat(-w, z - 0.2f, w, z - 0.08f, 0.012f, pal::kMarkingYellow);
      b.flat(-w, z + 0.08f, w, z + 0.2f, 0.012f, pal::kMarkingYellow);
    } else {
      dashedLine(b, z, 0.14f, pal::kMarkingWhite, 1.4f, 1.6f);
    }
  }
  // Solid edge lines.
  b.flat(-w, -kRoadVerge - 0.22f, w, -kRoadVerge - 0.12f, 0.012f, pal::kMarkingWhite);
  b.flat(-w, -depth + kRoadVerge + 0.12f, w, -depth + kRoadVerge + 0.22f, 0.012f, pal::kMarkingWhite);
  // The asphalt after what lies on it: under the strips and markings it fails the depth test
  // instead of being shaded and then drawn over.
  b.flat(-w, -depth + kRoadVerge, w, -kRoadVerge, 0.f, pal::kAsphalt);
  return b.finish();
}

pc::MeshData buildTree(int variant) {
  VoxelBuilder b;
  Hash h(static_cast<uint32_t>(variant) + 7u);
  float trunk = 0.5f + 0.5f * h.next();
  b.standing({-0.14f, 0.f, -0.14f}, {0.14f, trunk, 0.14f}, pal::kTrunk);
  float size = 1.0f + 0.4f * h.next();
  uint32_t leaves = variant % 3 == 0 ? pal::kLeaves : (variant % 3 == 1 ? pal::kLeavesLight : pal::kLeavesDark);
  b.box({-size * 0.5f, trunk, -size * 0.5f}, {size * 0.5f, trunk + size * 0.8f, size * 0.5f}, leaves);
  float top = size * 0.62f;
  b.box({-top * 0.5f, trunk + size * 0.8f, -top * 0.5f}, {top * 0.5f, trunk + size * 0.8f + top * 0.6f, top * 0.5f},
        leaves);
  if (variant % 2 == 0)  // an apple or two
    b.box({size * 0.5f, trunk + size * 0.35f, -0.05f}, {size * 0.5f + 0.08f, trunk + size * 0.45f, 0.05f}, pal::kComb);
  return b.finish();
}

pc::MeshData buildStone(int variant) {
  VoxelBuilder b;
  Hash h(static_cast<uint32_t>(variant) + 101u);
  float sx = 0.35f + 0.3f * h.next(), sz = 0.3f + 0.3f * h.next(), sy = 0.2f + 0.2f * h.next();
  b.standing({-sx, 0.f, -sz}, {sx, sy, sz}, pal::kStone);
  b.standing({-sx * 0.6f, sy, -sz * 0.5f}, {sx * 0.4f, sy + 0.12f, sz * 0.6f}, pal::kStoneDark);
  return b.finish();
}

pc::MeshData buildGrassTuft() {
  VoxelBuilder b;
  b.standing({-0.06f, 0.f, -0.02f}, {0.0f, 0.22f, 0.03f}, pal::kGrassDark);
  b.standing({0.03f, 0.f, -0.04f}, {0.08f, 0.16f, 0.01f}, pal::kGrassDark);
  b.standing({-0.12f, 0.f, 0.02f}, {-0.07f, 0.14f, 0.06f}, pal::kGrassLight);
  return b.finish();
}

pc::MeshData buildGreenBelt(int variant, float depth) {
  VoxelBuilder b;
  const float w = kStripHalfWidth;
  Hash h(static_cast<uint32_t>(variant) * 977u + 3u);
  // Ground with a soil edge towards the roads, and lighter patches of grass (the ground itself
  // comes last: what stands or lies on it hides its pixels from the depth test first).
  // Soil faces at the two edges, just below the grass so they never flicker through it.
  b.box({-w, -0.4f, -0.06f}, {w, -0.01f, 0.f}, pal::kDirt);
  b.box({-w, -0.4f, -depth}, {w, -0.01f, -depth + 0.06f}, pal::kDirt);
  for (float x = -w; x < w; x += 6.f) {
    float px = x + h.range(0.f, 3.f), pw = h.range(1.f, 2.6f);
    float pz = -h.range(0.3f, depth - 1.3f), pd = h.range(0.5f, 1.f);
    b.flat(px, pz - pd, px + pw, pz, 0.004f, (h.next() < 0.5f) ? pal::kGrassLight : pal::kGrassDark);
  }
  pc::MeshData tuft = buildGrassTuft();
  for (float x = -w; x < w; x += 3.f) b.append(tuft, {x + h.range(0.f, 2.5f), 0.f, -h.range(0.3f, depth - 0.3f)});
  // Trees and stones near the two edges, leaving the middle of the belt, where the field
  // stands, and a corridor around x = 0 open.
  pc::MeshData trees[3] = {buildTree(variant), buildTree(variant + 1), buildTree(variant + 2)};
  pc::MeshData stones[2] = {buildStone(variant), buildStone(variant + 5)};
  for (float x = -w + 2.f; x < w - 2.f; x += 7.f) {
    float px = x + h.range(0.f, 4.f);
    float roll = h.next();
    bool nearEdge = h.next() < 0.5f;
    float pz = nearEdge ? -h.range(0.5f, 0.8f) : -(depth - h.range(0.5f, 0.8f));
    if (std::fabs(px) < 3.f) continue;
    if (roll < 0.45f)
      b.append(trees[static_cast<int>(h.next() * 2.99f)], {px, 0.f, pz});
    else if (roll < 0.65f)
      b.append(stones[roll < 0.55f ? 0 : 1], {px, 0.f, pz});
  }
  b.flat(-w, -depth, w, 0.f, 0.f, pal::kGrass);
  return b.finish();
}

pc::MeshData buildScenery() {
  VoxelBuilder b;
  const float w = kStripHalfWidth, depth = kSceneryDepth;
  Hash h(7919u);
  // Patches of lighter and darker grass; a few trees far out at the sides, where no chicken
  // walks. Kept sparse: this ground is drawn several times over, far ahead.
  for (float z = -depth; z < -1.f; z += 5.f)
    for (float x = -w; x < w; x += 9.f) {
      float px = x + h.range(0.f, 5.f), pw = h.range(1.5f, 4.f);
      float pz = z + h.range(0.f, 3.f), pd = h.range(0.8f, 2.f);
      b.flat(px, pz, px + pw, pz + pd, 0.004f, (h.next() < 0.5f) ? pal::kGrassLight : pal::kGrassDark);
    }
  pc::MeshData trees[2] = {buildTree(1), buildTree(2)};
  for (float z = -depth + 3.f; z < -2.f; z += 9.f)
    for (float side : {-1.f, 1.f})
      b.append(trees[h.next() < 0.5f ? 0 : 1], {side * h.range(96.f, 106.f), 0.f, z + h.range(0.f, 3.f)});
  b.flat(-w, -depth, w, 0.f, 0.f, pal::kGrass);  // last, under what lies on it
  return b.finish();
}

pc::MeshData buildCoin() {
  VoxelBuilder b;
  b.disc({0, 0, 0}, 0.36f, 0.08f, pal::kCoin, 7);
  b.disc({0, 0, 0}, 0.24f, 0.11f, pal::kGoldDark, 5);
  b.box({-0.05f, -0.14f, -0.065f}, {0.05f, 0.14f, 0.065f}, pal::kCoin);  // the stamp
  return b.finish();
}

pc::MeshData buildSpeedPickup() {
  VoxelBuilder b;
  b.disc({0, 0, 0}, 0.4f, 0.06f, pal::kSpeed, 7);
  // A lightning bolt in front and behind.
  for (float z : {0.05f, -0.05f}) {
    float z0 = std::min(z, z * 1.8f), z1 = std::max(z, z * 1.8f);
    b.box({0.02f, 0.06f, z0}, {0.16f, 0.3f, z1}, pal::kSpeedBolt);
    b.box({-0.1f, -0.04f, z0}, {0.12f, 0.08f, z1}, pal::kSpeedBolt);
    b.box({-0.16f, -0.3f, z0}, {-0.02f, -0.04f, z1}, pal::kSpeedBolt);
  }
  return b.finish();
}

pc::MeshData buildShieldPickup() {
  VoxelBuilder b;
  b.box({-0.34f, -0.05f, -0.05f}, {0.34f, 0.4f, 0.05f}, pal::kShieldRim);
  b.box({-0.26f, -0.28f, -0.05f}, {0.26f, -0.05f, 0.05f}, pal::kShieldRim);
  b.box({-0.14f, -0.42f, -0.05f}, {0.14f, -0.28f, 0.05f}, pal::kShieldRim);
  b.box({-0.26f, -0.02f, -0.08f}, {0.26f, 0.32f, 0.08f}, pal::kShield);
  b.box({-0.18f, -0.24f, -0.08f}, {0.18f, -0.02f, 0.08f}, pal::kShield);
  b.box({-0.06f, -0.34f, -0.08f}, {0.06f, -0.24f, 0.08f}, pal::kShield);
  b.box({-0.03f, -0.2f, -0.1f}, {0.03f, 0.26f, 0.1f}, pal::kShieldRim);  // cross
  b.box({-0.16f, 0.06f, -0.1f}, {0.16f, 0.12f, 0.1f}, pal::kShieldRim);
  return b.finish();
}

pc::MeshData buildLandingMarker() {
  VoxelBuilder b;
  // A faint lighter square in the grass: where a chicken comes to rest.
  b.flat(-0.5f, -0.5f, 0.5f, -0.38f, 0.008f, pal::kGrassLight);
  b.flat(-0.5f, 0.38f, 0.5f, 0.5f, 0.008f, pal::kGrassLight);
  b.flat(-0.5f, -0.38f, -0.38f, 0.38f, 0.008f, pal::kGrassLight);
  b.flat(0.38f, -0.38f, 0.5f, 0.38f, 0.008f, pal::kGrassLight);
  return b.finish();
}

pc::MeshData buildShieldBubble() {
  VoxelBuilder b;
  b.sphere({0, 0, 0}, 1.f, pal::kShield, 0.28f, 10, 16);
  return b.finish();
}

}  // namespace art
