// Cars: four kinds, each with wheels, windows, head- and taillights. Facing +x.
#include <algorithm>
#include "game/art/mesh_names.h"
#include "game/art/models.h"
#include "game/art/palette.h"
#include "game/art/voxel_builder.h"

namespace art {
namespace {

using pc::Vec3;
namespace pal = palette;

// Four tyres on two axles, each axle r + 0.2 in from the end of the body. For halfLen 1.5 and r
// 0.24 the centre lies at 1.06 and the tyre ends at 1.3, inside the body's length; tyres stand on
// y = 0 and are 2 * r high.
void wheels(VoxelBuilder& b, float halfLen, float halfWidth, float r) {
  for (float x : {-halfLen + r + 0.2f, halfLen - r - 0.2f})
    for (float z : {-halfWidth, halfWidth}) {
      float zOut = z > 0 ? z + 0.05f : z - 0.05f;
      b.box({x - r, 0.f, std::min(z, zOut) - 0.12f}, {x + r, 2 * r, std::max(z, zOut) + 0.02f}, pal::kTyre);
      float zHub = z > 0 ? zOut + 0.02f : zOut - 0.02f;
      b.box({x - r * 0.45f, r * 0.55f, std::min(zOut, zHub)}, {x + r * 0.45f, r * 1.45f, std::max(zOut, zHub)},
            pal::kHub);
    }
}

void lights(VoxelBuilder& b, float halfLen, float halfWidth, float y0, float y1) {
  // The two starts mirror each other once the 0.2 width is added: for halfWidth 0.6 the lamps span
  // -0.48..-0.28 and 0.28..0.48.
  for (float z : {-halfWidth + 0.12f, halfWidth - 0.32f}) {
    b.box({halfLen, y0, z}, {halfLen + 0.04f, y1, z + 0.2f}, pal::kHeadlight);
    b.box({-halfLen - 0.04f, y0, z}, {-halfLen, y1, z + 0.2f}, pal::kTaillight);
  }
}

// A car body with a cabin on top: lower box, cabin box, window band.
void sedan(VoxelBuilder& b, uint32_t paint, uint32_t roof, float len, bool taxiSign) {
  float hl = len / 2, hw = 0.6f;
  b.box({-hl, 0.22f, -hw}, {hl, 0.72f, hw}, paint);
  b.box({-hl * 0.55f, 0.72f, -hw + 0.06f}, {hl * 0.35f, 1.18f, hw - 0.06f}, pal::kGlass);
  // 0.02 wider than the glass on each side, so the paint covers it there.
  b.box({-hl * 0.5f, 0.76f, -hw + 0.04f}, {-hl * 0.1f, 1.14f, hw - 0.04f}, roof);  // pillar between the windows
  b.box({-hl * 0.58f, 1.14f, -hw + 0.04f}, {hl * 0.38f, 1.24f, hw - 0.04f}, roof);
  if (taxiSign) {
    b.box({-0.25f, 1.24f, -0.18f}, {0.2f, 1.42f, 0.18f}, 0xffffff);
    // Wider than the white sign but shorter along x, so the dark stripe shows on its two sides
    // only.
    b.box({-0.24f, 1.26f, -0.19f}, {0.19f, 1.34f, 0.19f}, 0x222222);
    b.box({-hl, 0.44f, -hw - 0.01f}, {hl, 0.52f, hw + 0.01f}, 0x222222);  // checker band
  }
  b.box({hl - 0.02f, 0.22f, -hw + 0.05f}, {hl + 0.06f, 0.34f, hw - 0.05f}, 0x2a2a2a);  // bumpers
  b.box({-hl - 0.06f, 0.22f, -hw + 0.05f}, {-hl + 0.02f, 0.34f, hw - 0.05f}, 0x2a2a2a);
  lights(b, hl, hw, 0.5f, 0.64f);
  wheels(b, hl, hw, 0.22f);
}

void van(VoxelBuilder& b) {
  float hl = 1.5f, hw = 0.66f;
  b.box({-hl, 0.22f, -hw}, {hl, 1.5f, hw}, 0x3a86ff);
  // Standing 0.01 proud of the body at the front and sides keeps the glass visible; a flush pane
  // would fight the paint for the same depth.
  b.box({hl - 0.7f, 0.9f, -hw - 0.01f}, {hl + 0.01f, 1.36f, hw + 0.01f}, pal::kGlass);  // windscreen and side windows
  b.box({-hl + 0.2f, 0.95f, -hw - 0.01f}, {hl - 0.9f, 1.3f, hw + 0.01f}, 0x8ecae6);
  b.box({-hl, 0.6f, -hw - 0.02f}, {hl, 0.7f, hw + 0.02f}, 0xffffff);     // stripe
  b.box({-hl - 0.1f, 1.5f, -0.4f}, {hl - 0.6f, 1.56f, 0.4f}, 0x24589e);  // roof rack
  lights(b, hl, hw, 0.5f, 0.66f);
  wheels(b, hl, hw, 0.24f);
}

void truck(VoxelBuilder& b) {
  float hl = 2.2f, hw = 0.72f;
  // Cab at the front (+x), cargo box behind.
  b.box({hl - 1.1f, 0.26f, -hw}, {hl, 1.5f, hw}, 0xe63946);
  b.box({hl - 0.45f, 0.95f, -hw - 0.01f}, {hl + 0.01f, 1.38f, hw + 0.01f}, pal::kGlass);
  b.box({-hl, 0.36f, -hw}, {hl - 1.15f, 1.9f, hw}, 0xf1f1f1);
  // Ends 0.01 behind the front of the cargo box, so it shows at the sides and rear alone.
  b.box({-hl - 0.01f, 1.4f, -hw - 0.01f}, {hl - 1.16f, 1.6f, hw + 0.01f}, 0xffb703);  // logo band
  b.box({-hl, 0.2f, -hw + 0.1f}, {hl, 0.36f, hw - 0.1f}, 0x333333);                   // chassis
  lights(b, hl, hw, 0.5f, 0.7f);
  wheels(b, hl, hw, 0.26f);
  // Its 0.52 height and length are 2 * r for the 0.26 passed to wheels; change them together.
  b.box({-0.4f, 0.f, -hw - 0.05f}, {0.12f, 0.52f, -hw + 0.07f}, pal::kTyre);  // middle axle
  b.box({-0.4f, 0.f, hw - 0.07f}, {0.12f, 0.52f, hw + 0.05f}, pal::kTyre);
}

}  // namespace

pc::MeshData buildCar(int kind) {
  VoxelBuilder b;
  // Wraps any int into range, negatives too: -1 becomes kCarKinds - 1, where a single % would
  // leave -1.
  switch (((kind % kCarKinds) + kCarKinds) % kCarKinds) {
    case 0: sedan(b, 0x06d6a0, 0x05a67c, kCarLength[0], false); break;
    case 1: sedan(b, 0xffd60a, 0xe6bd00, kCarLength[1], true); break;
    case 2: van(b); break;
    default: truck(b); break;
  }
  return b.finish();
}

}  // namespace art
