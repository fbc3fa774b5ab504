/*
 * Paints the interface sprites in code, from simple shapes. buildSprite resolves a name in steps:
 * the crack and vignette have functions of their own, panels, buttons and the dot are drawn in
 * place, crowns are matched by index, and the remaining icons come from the painters() table.
 * Painters draw in a unit square with y pointing down, and later shapes cover earlier ones, so the
 * order of calls within a painter matters. Icons get their dark outline last, around the finished
 * silhouette.
 */
#include "game/art/icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "game/art/mesh_names.h"
#include "game/art/palette.h"
#include "game/art/raster.h"

namespace art {
namespace {

namespace pal = palette;
constexpr uint32_t kInk = 0x2b2d42;  // outline colour: dark slate, readable on sky and grass
// Side in pixels of the outlined icons; the other sprites choose their own sizes.
constexpr int kIcon = 128;

// Alternates outer and inner radius over points * 2 vertices, starting at -pi/2, which is straight
// up with y down. Five points give ten vertices 36 degrees apart; for the star icon the first lies
// at (0.5, 0.54 - 0.42) = (0.5, 0.12).
std::vector<P2> star(P2 c, float ro, float ri, int points) {
  std::vector<P2> v;
  for (int i = 0; i < points * 2; ++i) {
    float a = -pc::kPi / 2 + pc::kPi * static_cast<float>(i) / static_cast<float>(points);
    float r = i % 2 ? ri : ro;
    v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return v;
}

// The smaller disc leaves a rim 0.07 wide in the darker gold.
void coin(Raster& r) {
  r.circle({0.5f, 0.5f}, 0.4f, pal::kGoldDark);
  r.circle({0.5f, 0.5f}, 0.33f, pal::kCoin);
  r.roundRect({0.44f, 0.3f}, {0.56f, 0.7f}, 0.04f, pal::kGoldDark);
  r.circle({0.38f, 0.36f}, 0.05f, 0xfff4c2, 0.8f);
}
void bolt(Raster& r) {
  r.polygon({{0.58f, 0.08f}, {0.24f, 0.56f}, {0.47f, 0.56f}, {0.38f, 0.92f}, {0.78f, 0.4f}, {0.54f, 0.4f}},
            pal::kSpeed);
}
// The rim is the larger outline showing around a smaller one painted over it, so both point lists
// have to change together.
void shield(Raster& r) {
  std::vector<P2> s{{0.5f, 0.08f}, {0.86f, 0.2f}, {0.82f, 0.56f}, {0.5f, 0.92f}, {0.18f, 0.56f}, {0.14f, 0.2f}};
  r.polygon(s, pal::kShieldRim);
  std::vector<P2> in{{0.5f, 0.16f}, {0.77f, 0.26f}, {0.74f, 0.54f}, {0.5f, 0.82f}, {0.26f, 0.54f}, {0.23f, 0.26f}};
  r.polygon(in, pal::kShield);
  r.line({0.5f, 0.26f}, {0.5f, 0.7f}, 0.07f, pal::kShieldRim);
}
// Shared by the plain crown icon and the place and rank crowns. The balls sit just above the three
// tips, so moving a tip means moving its ball.
void crownShape(Raster& r, uint32_t metal, uint32_t gem) {
  r.polygon(
      {{0.12f, 0.78f}, {0.12f, 0.3f}, {0.32f, 0.52f}, {0.5f, 0.2f}, {0.68f, 0.52f}, {0.88f, 0.3f}, {0.88f, 0.78f}},
      metal);
  r.roundRect({0.12f, 0.7f}, {0.88f, 0.84f}, 0.02f, metal);
  r.circle({0.5f, 0.62f}, 0.07f, gem);
  r.circle({0.12f, 0.28f}, 0.05f, metal);
  r.circle({0.5f, 0.18f}, 0.05f, metal);
  r.circle({0.88f, 0.28f}, 0.05f, metal);
}
// Stays left of x = 0.5, leaving the right half for the sound waves or the red cross.
void speaker(Raster& r) {
  r.polygon({{0.14f, 0.38f}, {0.3f, 0.38f}, {0.5f, 0.18f}, {0.5f, 0.82f}, {0.3f, 0.62f}, {0.14f, 0.62f}}, 0xffffff);
}
void note(Raster& r) {
  r.line({0.4f, 0.72f}, {0.4f, 0.2f}, 0.08f, 0xffffff);
  r.line({0.4f, 0.2f}, {0.74f, 0.14f}, 0.08f, 0xffffff);
  r.line({0.74f, 0.14f}, {0.74f, 0.64f}, 0.08f, 0xffffff);
  r.circle({0.32f, 0.74f}, 0.11f, 0xffffff);
  r.circle({0.66f, 0.66f}, 0.11f, 0xffffff);
}
void cross(Raster& r, uint32_t c, float w) {
  r.line({0.28f, 0.28f}, {0.72f, 0.72f}, w, c);
  r.line({0.72f, 0.28f}, {0.28f, 0.72f}, w, c);
}

using Painter = std::function<void(Raster&)>;

// The table is built on the first call and kept for the life of the program. Keys are std::string,
// so find() compares text and not pointers.
const std::unordered_map<std::string, Painter>& painters() {
  static const std::unordered_map<std::string, Painter> p = {
      {sprite::kCoin, coin},
      {sprite::kSpeed,
       [](Raster& r) {
         r.circle({0.5f, 0.5f}, 0.42f, pal::kSpeedBolt);
         bolt(r);
       }},
      {sprite::kShield, shield},
      {sprite::kVideo,
       [](Raster& r) {
         r.roundRect({0.1f, 0.22f}, {0.9f, 0.78f}, 0.1f, pal::kUiGood);
         r.polygon({{0.42f, 0.36f}, {0.66f, 0.5f}, {0.42f, 0.64f}}, 0xffffff);
       }},
      {sprite::kHeart,
       [](Raster& r) {
         r.circle({0.34f, 0.38f}, 0.2f, pal::kUiBad);
         r.circle({0.66f, 0.38f}, 0.2f, pal::kUiBad);
         r.polygon({{0.15f, 0.45f}, {0.85f, 0.45f}, {0.5f, 0.86f}}, pal::kUiBad);
       }},
      {sprite::kStar,
       [](Raster& r) {
         r.polygon(star({0.5f, 0.54f}, 0.42f, 0.18f, 5), pal::kGold);
       }},
      {sprite::kLock,
       [](Raster& r) {
         // The ring goes first so that the body, from y = 0.42 down, hides its lower half and
         // leaves a shackle.
         r.ring({0.5f, 0.4f}, 0.18f, 0.08f, 0xc9ccd4);
         r.roundRect({0.22f, 0.42f}, {0.78f, 0.86f}, 0.06f, pal::kGold);
         r.circle({0.5f, 0.6f}, 0.06f, kInk);
         r.line({0.5f, 0.62f}, {0.5f, 0.74f}, 0.05f, kInk);
       }},
      {sprite::kTrophy,
       [](Raster& r) {
         r.ring({0.24f, 0.36f}, 0.12f, 0.06f, pal::kGold);
         r.ring({0.76f, 0.36f}, 0.12f, 0.06f, pal::kGold);
         r.polygon({{0.26f, 0.16f}, {0.74f, 0.16f}, {0.68f, 0.5f}, {0.5f, 0.6f}, {0.32f, 0.5f}}, pal::kGold);
         r.roundRect({0.44f, 0.56f}, {0.56f, 0.74f}, 0.01f, pal::kGoldDark);
         r.roundRect({0.3f, 0.74f}, {0.7f, 0.86f}, 0.03f, pal::kGoldDark);
       }},
      {sprite::kCrown, [](Raster& r) { crownShape(r, pal::kGold, pal::kRuby); }},
      {sprite::kHome,
       [](Raster& r) {
         r.polygon({{0.5f, 0.14f}, {0.88f, 0.5f}, {0.12f, 0.5f}}, 0xffffff);
         r.roundRect({0.22f, 0.46f}, {0.78f, 0.86f}, 0.03f, 0xffffff);
         r.roundRect({0.42f, 0.6f}, {0.58f, 0.86f}, 0.02f, pal::kUiAccent);
       }},
      {sprite::kReplay,
       [](Raster& r) {
         // Sweeps 1.8 pi, or 324 degrees. The 36 degrees left open, from the top towards the upper
         // right, hold the arrowhead.
         r.arc({0.5f, 0.52f}, 0.28f, 0.1f, -pc::kPi * 0.3f, pc::kPi * 1.5f, 0xffffff);
         r.polygon({{0.62f, 0.1f}, {0.86f, 0.28f}, {0.58f, 0.38f}}, 0xffffff);
       }},
      {sprite::kPlay,
       [](Raster& r) {
         r.polygon({{0.3f, 0.18f}, {0.82f, 0.5f}, {0.3f, 0.82f}}, 0xffffff);
       }},
      {sprite::kClose,
       [](Raster& r) {
         r.circle({0.5f, 0.5f}, 0.42f, pal::kUiBad);
         cross(r, 0xffffff, 0.12f);
       }},
      {sprite::kSettings,
       [](Raster& r) {
         // Eight spokes, 45 degrees apart, run from the centre to 0.38. The disc of 0.28 then
         // covers their inner part, so only the teeth stick out.
         for (int i = 0; i < 8; ++i) {
           float a = pc::kPi * static_cast<float>(i) / 4.f;
           r.line({0.5f, 0.5f}, {0.5f + 0.38f * std::cos(a), 0.5f + 0.38f * std::sin(a)}, 0.14f, 0xffffff);
         }
         r.circle({0.5f, 0.5f}, 0.28f, 0xffffff);
         r.circle({0.5f, 0.5f}, 0.11f, kInk);
       }},
      {sprite::kSoundOn,
       [](Raster& r) {
         speaker(r);
         // Both waves are centred on the speaker's mouth and open 0.9 radians either side of +x.
         r.arc({0.5f, 0.5f}, 0.16f, 0.06f, -0.9f, 0.9f, 0xffffff);
         r.arc({0.5f, 0.5f}, 0.3f, 0.06f, -0.9f, 0.9f, 0xffffff);
       }},
      {sprite::kSoundOff,
       [](Raster& r) {
         speaker(r);
         r.line({0.6f, 0.38f}, {0.84f, 0.62f}, 0.07f, pal::kUiBad);
         r.line({0.84f, 0.38f}, {0.6f, 0.62f}, 0.07f, pal::kUiBad);
       }},
      {sprite::kMusicOn, note},
      {sprite::kMusicOff,
       [](Raster& r) {
         note(r);
         r.line({0.16f, 0.16f}, {0.84f, 0.84f}, 0.08f, pal::kUiBad);
       }},
      {sprite::kShare,
       [](Raster& r) {
         r.line({0.28f, 0.5f}, {0.72f, 0.24f}, 0.06f, 0xffffff);
         r.line({0.28f, 0.5f}, {0.72f, 0.76f}, 0.06f, 0xffffff);
         r.circle({0.28f, 0.5f}, 0.12f, 0xffffff);
         r.circle({0.72f, 0.24f}, 0.12f, 0xffffff);
         r.circle({0.72f, 0.76f}, 0.12f, 0xffffff);
       }},
      {sprite::kLeaderboard,
       [](Raster& r) {
         r.roundRect({0.12f, 0.44f}, {0.36f, 0.86f}, 0.03f, pal::kSilver);
         r.roundRect({0.38f, 0.2f}, {0.62f, 0.86f}, 0.03f, pal::kGold);
         r.roundRect({0.64f, 0.56f}, {0.88f, 0.86f}, 0.03f, pal::kBronze);
       }},
      {sprite::kStore,
       [](Raster& r) {
         // From pi to 2 pi is the upper half circle with y down: the handle, standing on the bag's
         // top edge at 0.34.
         r.arc({0.5f, 0.34f}, 0.16f, 0.06f, pc::kPi, 2 * pc::kPi, 0xffffff);
         r.roundRect({0.18f, 0.34f}, {0.82f, 0.86f}, 0.06f, 0xffffff);
         r.circle({0.5f, 0.6f}, 0.08f, pal::kUiAccent);
       }},
      {sprite::kBadge,
       [](Raster& r) {
         // Ribbons first, so the medal covers their upper ends.
         r.polygon({{0.3f, 0.5f}, {0.44f, 0.5f}, {0.36f, 0.92f}, {0.26f, 0.84f}}, pal::kUiBad);
         r.polygon({{0.56f, 0.5f}, {0.7f, 0.5f}, {0.74f, 0.84f}, {0.64f, 0.92f}}, pal::kUiBad);
         r.circle({0.5f, 0.4f}, 0.3f, pal::kGold);
         r.polygon(star({0.5f, 0.41f}, 0.2f, 0.09f, 5), 0xfff4c2);
       }},
      {sprite::kCheck,
       [](Raster& r) {
         r.line({0.2f, 0.52f}, {0.42f, 0.74f}, 0.12f, pal::kUiGood);
         r.line({0.42f, 0.74f}, {0.82f, 0.28f}, 0.12f, pal::kUiGood);
       }},
      {sprite::kTimer,
       [](Raster& r) {
         r.circle({0.5f, 0.54f}, 0.38f, 0xffffff);
         r.ring({0.5f, 0.54f}, 0.38f, 0.06f, pal::kUiBad);
         r.line({0.5f, 0.54f}, {0.5f, 0.3f}, 0.06f, kInk);
         r.line({0.5f, 0.54f}, {0.66f, 0.6f}, 0.06f, kInk);
         r.roundRect({0.42f, 0.06f}, {0.58f, 0.14f}, 0.02f, pal::kUiBad);
       }},
      {sprite::kRoad,
       [](Raster& r) {
         r.polygon({{0.36f, 0.1f}, {0.64f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}}, pal::kAsphalt);
         // Dashes 0.14 long start every 0.26, leaving gaps of 0.12; the last ends at 0.82, short
         // of the road's edge at 0.9.
         for (float y : {0.16f, 0.42f, 0.68f})
           r.polygon({{0.48f, y}, {0.52f, y}, {0.53f, y + 0.14f}, {0.47f, y + 0.14f}}, 0xffffff);
       }},
      {sprite::kFriends,
       [](Raster& r) {
         r.circle({0.34f, 0.36f}, 0.14f, 0xffffff);
         r.roundRect({0.14f, 0.54f}, {0.54f, 0.86f}, 0.14f, 0xffffff);
         r.circle({0.68f, 0.32f}, 0.12f, 0xdfe5ec);
         r.roundRect({0.52f, 0.48f}, {0.88f, 0.78f}, 0.12f, 0xdfe5ec);
       }},
      {sprite::kGlobe,
       [](Raster& r) {
         r.circle({0.5f, 0.5f}, 0.4f, pal::kSapphire);
         r.ring({0.5f, 0.5f}, 0.4f, 0.05f, 0xffffff);
         r.line({0.1f, 0.5f}, {0.9f, 0.5f}, 0.05f, 0xffffff);
         r.line({0.5f, 0.1f}, {0.5f, 0.9f}, 0.05f, 0xffffff);
         // Two half turns that together close a circle of radius 0.2.
         r.arc({0.5f, 0.5f}, 0.2f, 0.05f, -pc::kPi / 2, pc::kPi / 2, 0xffffff);
         r.arc({0.5f, 0.5f}, 0.2f, 0.05f, pc::kPi / 2, pc::kPi * 1.5f, 0xffffff);
       }},
  };
  return p;
}

pc::ImageData crack() {
  // White cracks radiating from an impact point, with a bright chip at the centre.
  Raster r(512);
  P2 c{0.56f, 0.44f};
  // A fixed seed gives the same cracks on every run. Adding, removing or reordering rnd() calls
  // changes all the values drawn after that point.
  uint32_t seed = 77;
  // Steps the seed modulo 2^32 and keeps the upper 24 bits. A float holds those exactly, so the
  // result lies in [0, 1) and never rounds up to 1.
  auto rnd = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
  };
  for (int i = 0; i < 11; ++i) {
    // Jitter moves a crack by less than 0.6 of the 32.7 degree spacing, so neighbours start at
    // least 13 degrees apart and keep their order.
    float a = 2 * pc::kPi * (static_cast<float>(i) + rnd() * 0.6f) / 11.f;
    P2 p = c;
    float len = 0.05f + rnd() * 0.05f;
    for (int s = 0; s < 7; ++s) {
      // Each segment bends by up to 0.3 radians either way, relative to the one before.
      a += (rnd() - 0.5f) * 0.6f;
      P2 q{p.x + std::cos(a) * len, p.y + std::sin(a) * len};
      // Tapers from 0.008 at the centre to 0.0032 on the seventh segment.
      r.line(p, q, 0.008f - static_cast<float>(s) * 0.0008f, 0xffffff, 0.95f);
      // Even-numbered cracks fork once, at the end of their third segment.
      if (s == 2 && i % 2 == 0) {
        float b = a + 1.1f;
        r.line(q, {q.x + std::cos(b) * 0.08f, q.y + std::sin(b) * 0.08f}, 0.004f, 0xffffff, 0.9f);
      }
      p = q;
      // With 15% growth the seven segments add up to about 11.07 times the first, a path of
      // roughly 0.55 to 1.1 canvas widths.
      len *= 1.15f;
    }
  }
  for (float rr : {0.06f, 0.13f, 0.22f}) r.ring(c, rr, 0.004f, 0xffffff, 0.7f);
  r.circle(c, 0.02f, 0xffffff, 0.9f);
  return r.finish();
}

pc::ImageData vignette() {
  // Opaque at the edges, clear in the middle: a warning glow once tinted. The clear middle is
  // declared, so the full-screen overlay costs only its frame.
  pc::ImageData img;
  img.width = img.height = 128;
  // Tied to the 0.56 below: an inset of 0.22 from each edge leaves |dx| and |dy| up to 1 - 2 *
  // 0.22 = 0.56, where alpha is still zero. Change one and the other must follow.
  img.hollow = 0.22f;
  img.rgba.resize(128 * 128 * 4);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      // Samples at pixel centres, so the range is symmetric: x = 0 gives -0.992 and x = 127 gives
      // 0.992.
      float dx = (static_cast<float>(x) + 0.5f) / 64.f - 1.f, dy = (static_cast<float>(y) + 0.5f) / 64.f - 1.f;
      // m measures distance in squares and e in circles, with e divided by sqrt(2) so that both
      // reach 1 in the corner.
      float m = std::max(std::fabs(dx), std::fabs(dy)), e = std::sqrt(dx * dx + dy * dy) / std::sqrt(2.f);
      float d = m * 0.8f + e * 0.2f;  // rounded towards the corners
      float a = std::clamp((d - 0.56f) / 0.44f, 0.f, 1.f);
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * 128 + x) * 4];
      p[0] = p[1] = p[2] = 255;
      // Squaring makes the glow start gently. The corner pixel gets alpha 246, the middle of an
      // edge about 184.
      p[3] = static_cast<uint8_t>(std::lround(a * a * 255));
    }
  return img;
}

}  // namespace

// On false, out is left untouched. The comma in the early returns assigns the image first and then
// yields true.
bool buildSprite(const std::string& name, pc::ImageData& out) {
  if (name == sprite::kCrack) return out = crack(), true;
  if (name == sprite::kVignette) return out = vignette(), true;
  // These shapes and the dot get no ink outline, unlike the icons.
  if (name == sprite::kPanel || name == sprite::kButton) {
    Raster r(64);
    r.roundRect({0.02f, 0.02f}, {0.98f, 0.98f}, 0.3f, 0xffffff);
    if (name == sprite::kButton) r.roundRect({0.02f, 0.8f}, {0.98f, 0.98f}, 0.2f, 0xb0b0b0);  // a lip at the bottom
    out = r.finish(22);
    return true;
  }
  if (name == sprite::kCircle) {
    Raster r(64);
    r.circle({0.5f, 0.5f}, 0.48f, 0xffffff);
    out = r.finish();
    return true;
  }
  static const uint32_t placeMetal[3] = {palette::kGold, palette::kSilver, palette::kBronze};
  static const uint32_t rankMetal[7] = {palette::kDiamond, palette::kGold, palette::kSilver, palette::kBronze,
                                        0x4ad295,          0xa06cd5,       0xa9784e};
  for (int i = 0; i < 7; ++i) {
    // The i < 3 test comes first, so place is never true beyond the end of placeMetal. Ranks use
    // all seven indices.
    bool place = i < 3 && name == sprite::placeCrown(i);
    if (place || name == sprite::rankCrown(i)) {
      Raster r(kIcon);
      crownShape(r, place ? placeMetal[i] : rankMetal[i], palette::kRuby);
      // Has to follow the shapes, since it traces what is already painted.
      r.outline(0.03f, kInk);
      out = r.finish();
      return true;
    }
  }
  auto it = painters().find(name);
  if (it == painters().end()) return false;
  Raster r(kIcon);
  it->second(r);
  r.outline(0.035f, kInk);
  out = r.finish();
  return true;
}

}  // namespace art
