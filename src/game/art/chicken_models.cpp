// Chickens: one body plan, dressed differently per character.
#include <cstdint>

#include "game/art/mesh_names.h"
#include "game/art/models.h"
#include "game/art/palette.h"
#include "game/art/voxel_builder.h"

namespace art {
namespace {

using pc::Vec3;
namespace pal = palette;

// Picks the headgear in build() and, for some values, changes the face too: Shades replaces the
// eyes, while Antenna and Headband drop the wattle. None adds nothing on top but keeps the eyes
// and wattle.
enum class Head { Comb, BigComb, Tuft, Cowboy, TopHat, Shades, Bow, Cap, Wizard, Antenna, Headband, None };

// Filled by position in the tables below, so reordering the fields would silently shift their
// values. A row that stops after accent gets size 1 and no scarf.
struct Look {
  uint32_t body, wing, belly;
  Head head;
  uint32_t accent;  // hat, bow, glasses, band
  float size = 1.f;
  bool scarf = false;
  uint32_t scarfColor = 0;
};

// The ten playable characters, each readable at a glance by colour and silhouette.
const Look kPlayers[kPlayerCharacters] = {
    {pal::kFeatherWhite, 0xe9e9e9, 0xffffff, Head::Comb, pal::kComb},               // 0 classic hen
    {0xffd84a, 0xf4c21f, 0xffe98a, Head::Tuft, 0xffb703, 0.85f},                    // 1 chick
    {0xb5651d, 0x94501a, 0xd89a5b, Head::Cowboy, 0x7a4a1e, 1.f, true, 0xd62828},    // 2 cowboy
    {0x2d2d34, 0x1f1f25, 0x4a4a55, Head::TopHat, 0x111116, 1.f, true, pal::kRuby},  // 3 gentleman
    {0x4cc9f0, 0x3aa8d0, 0x9be7ff, Head::Shades, 0x15151a},                         // 4 cool blue
    {0xff8fc7, 0xf06aaa, 0xffc2e0, Head::Bow, 0xe0115f},                            // 5 pink
    {0x80d96a, 0x5fbf4c, 0xc0f0a8, Head::Cap, 0xe63946},                            // 6 sporty
    {0x9d4edd, 0x7b2cbf, 0xc77dff, Head::Wizard, 0x3c096c},                         // 7 wizard
    {0xb8c0cc, 0x8f98a6, 0xdfe5ec, Head::Antenna, 0xff3b3b},                        // 8 robot
    {0x23232b, 0x191920, 0x34343f, Head::Headband, 0xe63946},                       // 9 ninja
};
// The array size comes from kAiLooks. A row too many fails to compile, but a missing one would
// quietly become a black chicken with a black comb, since its colours would be zero and Head::Comb
// is the first enumerator.
const Look kAi[kAiLooks] = {
    {pal::kFeatherWhite, 0xe6e6e6, 0xffffff, Head::Comb, pal::kComb},
    {0xc27c3e, 0xa8642c, 0xe0a870, Head::Comb, pal::kComb},
    {0xeed9b6, 0xd8bf94, 0xfff1d6, Head::BigComb, pal::kComb},
    {0x9aa0a8, 0x7f858d, 0xc5cad0, Head::Comb, pal::kComb},
    {0xf3c969, 0xdfae45, 0xffe3a1, Head::Tuft, 0xe09b1a},
    {0x5a4636, 0x45362a, 0x7d6550, Head::BigComb, pal::kComb},
};

// Shapes are given for a chicken of size 1 standing on y = 0 with its beak towards +z. Scaling is
// about the origin, so the feet stay on the ground at any size: at 0.85 the head's top drops from
// 1.26 to 1.071.
void build(VoxelBuilder& b, const Look& l) {
  float s = l.size;
  auto S = [s](float x, float y, float z) { return Vec3{x * s, y * s, z * s}; };
  // Paired parts are given for the +x side only, with mirroring on. It goes off again before any
  // box that spans x = 0.
  b.setMirrorX(true);
  // Legs and feet.
  b.box(S(0.1f, 0.f, -0.06f), S(0.18f, 0.28f, 0.02f), pal::kLegs);
  b.box(S(0.06f, 0.f, -0.06f), S(0.22f, 0.05f, 0.16f), pal::kLegs);
  b.setMirrorX(false);
  // Body, belly, tail.
  b.box(S(-0.34f, 0.26f, -0.42f), S(0.34f, 0.86f, 0.3f), l.body);
  b.box(S(-0.28f, 0.3f, 0.3f), S(0.28f, 0.72f, 0.36f), l.belly);
  b.box(S(-0.22f, 0.62f, -0.58f), S(0.22f, 1.02f, -0.42f), l.wing);
  b.setMirrorX(true);
  b.box(S(0.34f, 0.38f, -0.3f), S(0.42f, 0.74f, 0.18f), l.wing);  // wings
  b.setMirrorX(false);
  // Head with beak, wattle and eyes.
  b.box(S(-0.24f, 0.86f, -0.06f), S(0.24f, 1.26f, 0.32f), l.body);
  b.box(S(-0.09f, 0.98f, 0.32f), S(0.09f, 1.1f, 0.52f), pal::kBeak);
  // The wattle is kComb whatever the accent, because accent belongs to the headgear.
  if (l.head != Head::Antenna && l.head != Head::Headband)
    b.box(S(-0.05f, 0.86f, 0.32f), S(0.05f, 0.98f, 0.4f), pal::kComb);
  b.setMirrorX(true);
  // The lenses stand in for the eyes. They start at x = 0.03, leaving a gap of 0.06 over the beak
  // that the Shades case below bridges.
  if (l.head == Head::Shades) {
    b.box(S(0.03f, 1.08f, 0.31f), S(0.25f, 1.18f, 0.35f), l.accent);
  } else {
    b.box(S(0.24f, 1.06f, 0.1f), S(0.26f, 1.18f, 0.22f), pal::kEyeWhite);
    // The pupil reaches x = 0.27, 0.01 beyond the white, so it shows from the side.
    b.box(S(0.25f, 1.08f, 0.14f), S(0.27f, 1.16f, 0.22f), pal::kEye);
  }
  b.setMirrorX(false);
  // Wider than the head (0.27 against 0.24) and straddling the neck joint at y = 0.86, so it shows
  // around the neck and pokes out in front of the body.
  if (l.scarf) b.box(S(-0.27f, 0.8f, -0.1f), S(0.27f, 0.9f, 0.36f), l.scarfColor);

  // Mirroring is off here. Hats and combs start at y = 1.26, the head's top, and a case that turns
  // mirroring on must turn it off again.
  switch (l.head) {
    case Head::Comb:
      b.box(S(-0.05f, 1.26f, 0.02f), S(0.05f, 1.38f, 0.3f), l.accent);
      b.box(S(-0.05f, 1.38f, 0.1f), S(0.05f, 1.44f, 0.2f), l.accent);
      break;
    case Head::BigComb:
      b.box(S(-0.06f, 1.26f, -0.04f), S(0.06f, 1.42f, 0.3f), l.accent);
      b.box(S(-0.06f, 1.42f, 0.0f), S(0.06f, 1.5f, 0.1f), l.accent);
      b.box(S(-0.06f, 1.42f, 0.16f), S(0.06f, 1.5f, 0.26f), l.accent);
      break;
    case Head::Tuft:
      b.box(S(-0.04f, 1.26f, 0.06f), S(0.04f, 1.4f, 0.14f), l.accent);
      b.box(S(-0.04f, 1.34f, 0.14f), S(0.04f, 1.42f, 0.24f), l.accent);
      break;
    case Head::Cowboy:
      b.box(S(-0.42f, 1.26f, -0.24f), S(0.42f, 1.31f, 0.5f), l.accent);
      b.box(S(-0.22f, 1.31f, -0.06f), S(0.22f, 1.5f, 0.32f), l.accent);
      // The band is 0.01 larger than the hat's crown on each side, which keeps its faces out of
      // the crown's planes.
      b.box(S(-0.23f, 1.31f, -0.07f), S(0.23f, 1.36f, 0.33f), 0x3b2410);
      break;
    case Head::TopHat:
      b.box(S(-0.34f, 1.26f, -0.16f), S(0.34f, 1.3f, 0.42f), l.accent);
      b.box(S(-0.2f, 1.3f, -0.02f), S(0.2f, 1.66f, 0.28f), l.accent);
      b.box(S(-0.21f, 1.32f, -0.03f), S(0.21f, 1.38f, 0.29f), pal::kRuby);
      break;
    case Head::Shades:
      // Accent colours the glasses here, so the comb names its own colour.
      b.box(S(-0.05f, 1.26f, 0.02f), S(0.05f, 1.38f, 0.3f), pal::kComb);
      b.box(S(-0.25f, 1.12f, 0.3f), S(0.25f, 1.15f, 0.34f), l.accent);
      break;
    case Head::Bow:
      b.box(S(-0.05f, 1.26f, 0.06f), S(0.05f, 1.36f, 0.16f), l.accent);
      b.setMirrorX(true);
      b.box(S(0.05f, 1.24f, 0.02f), S(0.22f, 1.42f, 0.2f), l.accent);
      b.setMirrorX(false);
      break;
    case Head::Cap:
      b.box(S(-0.26f, 1.26f, -0.08f), S(0.26f, 1.4f, 0.34f), l.accent);
      b.box(S(-0.24f, 1.26f, 0.34f), S(0.24f, 1.3f, 0.56f), l.accent);
      b.box(S(-0.06f, 1.3f, 0.33f), S(0.06f, 1.38f, 0.35f), 0xffffff);
      break;
    case Head::Wizard:
      b.box(S(-0.32f, 1.26f, -0.2f), S(0.32f, 1.3f, 0.44f), l.accent);
      // Three tiers, each 0.16 high, narrow from 0.22 to 0.15 to 0.08 in half width to suggest a
      // cone.
      b.box(S(-0.22f, 1.3f, -0.08f), S(0.22f, 1.46f, 0.32f), l.accent);
      b.box(S(-0.15f, 1.46f, -0.02f), S(0.15f, 1.62f, 0.24f), l.accent);
      b.box(S(-0.08f, 1.62f, 0.04f), S(0.08f, 1.78f, 0.18f), l.accent);
      b.box(S(-0.04f, 1.78f, 0.08f), S(0.04f, 1.88f, 0.14f), pal::kGold);
      // Unmirrored on purpose of its coordinates: one gold patch on the -x side, wrapping the
      // hat's front corner.
      b.box(S(-0.23f, 1.34f, 0.2f), S(-0.13f, 1.42f, 0.33f), pal::kGold);
      break;
    case Head::Antenna:
      b.box(S(-0.02f, 1.26f, 0.1f), S(0.02f, 1.5f, 0.14f), 0x5a606a);
      b.cube(S(0.f, 1.54f, 0.12f), S(0.1f, 0.1f, 0.1f), l.accent);
      b.box(S(-0.2f, 0.5f, 0.36f), S(0.2f, 0.62f, 0.38f), 0x4cc9f0);  // chest light strip
      break;
    case Head::Headband:
      b.box(S(-0.25f, 1.14f, -0.07f), S(0.25f, 1.2f, 0.33f), l.accent);
      b.box(S(-0.04f, 1.02f, -0.22f), S(0.04f, 1.18f, -0.07f), l.accent);  // knot tails
      b.box(S(-0.22f, 1.06f, 0.31f), S(0.22f, 1.1f, 0.33f), 0xfff1d6);     // eye slit
      break;
    case Head::None: break;
  }
}

}  // namespace

pc::MeshData buildPlayerChicken(int character) {
  VoxelBuilder b;
  // The % operator keeps the sign of its left operand, so the second step brings negatives into
  // range: -1 gives 9, and 23 gives 3.
  build(b, kPlayers[((character % kPlayerCharacters) + kPlayerCharacters) % kPlayerCharacters]);
  return b.finish();
}

pc::MeshData buildAiChicken(int look) {
  VoxelBuilder b;
  // Wraps as for players: -1 gives 5, and 6 gives 0.
  build(b, kAi[((look % kAiLooks) + kAiLooks) % kAiLooks]);
  return b.finish();
}

}  // namespace art
