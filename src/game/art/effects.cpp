/*
 * Turns an effect name into the settings its particles are drawn with. effectLook compares the
 * name with the art::fx constants and fills the caller's struct through look(), which starts from
 * a default EffectLook. Each branch replaces the whole struct, so nothing the caller had in it
 * survives.
 */
#include "game/art/effects.h"

#include "game/art/mesh_names.h"

namespace art {

namespace {

// Arguments go by position, and swapping neighbouring floats such as life and speedMin still
// compiles.
pc::EffectLook look(int burst, float rate, float life, float speedMin, float speedMax, pc::Vec3 bias, float spread,
                    float gravity, float sizeStart, float sizeEnd, pc::Color colorStart, pc::Color colorEnd,
                    float riseY) {
  pc::EffectLook l;
  l.burst = burst;
  l.rate = rate;
  l.life = life;
  l.speedMin = speedMin;
  l.speedMax = speedMax;
  l.bias = bias;
  l.spread = spread;
  l.gravity = gravity;
  l.sizeStart = sizeStart;
  l.sizeEnd = sizeEnd;
  l.colorStart = colorStart;
  l.colorEnd = colorEnd;
  l.riseY = riseY;
  return l;
}

}  // namespace

void effectLook(const std::string& name, pc::EffectLook& out) {
  using pc::Color;
  if (name == fx::kSpeedBurst) {
    out = look(36, 70, 0.6f, 1.5f, 4.f, {0, 0.8f, 3.f}, 0.7f, -2.f, 0.36f, 0.04f, Color::hex(0xfff3a0),
               Color::hex(0xff7b00, 0.f), 0.4f);
  } else if (name == fx::kBlast) {
    out = look(80, 0, 1.1f, 3.f, 9.f, {0, 2.f, 0}, 1.f, -7.f, 0.6f, 0.9f, Color::hex(0xff9f1c),
               Color::hex(0x3a3a44, 0.f), 0.f);
  } else if (name == fx::kShieldBubble) {
    // Must run before the mesh fields are set, because this assignment would reset them.
    out = look(0, 14, 0.9f, 0.2f, 0.6f, {0, 0.6f, 0}, 1.f, 0.f, 0.16f, 0.0f, Color::hex(0xe8f6ff),
               Color::hex(0x3fa9f5, 0.f), 0.7f);
    // The bubble itself: a slowly turning, gently pulsing sphere around the chicken.
    out.mesh = kShieldBubble;
    out.meshHeight = 0.7f;
    out.meshScale = 1.05f;
    out.meshPulse = 0.04f;
    out.meshPulseRate = 6.f;
    out.meshSpin = 40.f;
  } else if (name == fx::kPickupSparkle || name == fx::kCoinSparkle) {
    out = look(26, 0, 0.8f, 1.f, 3.f, {0, 2.5f, 0}, 1.f, -3.f, 0.2f, 0.02f, Color::hex(0xfff7c2),
               Color::hex(0xffc83d, 0.f), 0.5f);
  } else {
    // Like the other looks, it ends at zero alpha, so particles fade out instead of vanishing
    // abruptly.
    out = look(20, 0, 0.7f, 0.5f, 2.f, {0, 1.f, 0}, 1.f, 0.f, 0.3f, 0.5f, Color::hex(0xffffff, 0.8f),
               Color::hex(0xffffff, 0.f), 0.3f);
  }
}

}  // namespace art
