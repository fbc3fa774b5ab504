#include "render/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace render {

namespace {

const std::string kBubbleMesh = "shield_bubble";

struct Effect {
  int burst;          // particles at the start
  float rate;         // particles per second while playing (0 = none)
  float life;         // seconds each lives
  float speedMin, speedMax;
  pc::Vec3 bias;      // added to every velocity
  float spread;       // 1 = all directions, 0 = along the bias only
  float gravity;
  float sizeStart, sizeEnd;
  pc::Color colorStart, colorEnd;
  float riseY;        // start height above the emitter
};

const Effect& effectFor(const std::string& name) {
  static const Effect speed{36, 70, 0.6f, 1.5f, 4.f, {0, 0.8f, 3.f}, 0.7f, -2.f, 0.36f, 0.04f, pc::Color::hex(0xfff3a0), pc::Color::hex(0xff7b00, 0.f), 0.4f};
  static const Effect blast{80, 0, 1.1f, 3.f, 9.f, {0, 2.f, 0}, 1.f, -7.f, 0.6f, 0.9f, pc::Color::hex(0xff9f1c), pc::Color::hex(0x3a3a44, 0.f), 0.f};
  static const Effect shield{0, 14, 0.9f, 0.2f, 0.6f, {0, 0.6f, 0}, 1.f, 0.f, 0.16f, 0.0f, pc::Color::hex(0xe8f6ff), pc::Color::hex(0x3fa9f5, 0.f), 0.7f};
  static const Effect sparkle{26, 0, 0.8f, 1.f, 3.f, {0, 2.5f, 0}, 1.f, -3.f, 0.2f, 0.02f, pc::Color::hex(0xfff7c2), pc::Color::hex(0xffc83d, 0.f), 0.5f};
  static const Effect puff{20, 0, 0.7f, 0.5f, 2.f, {0, 1.f, 0}, 1.f, 0.f, 0.3f, 0.5f, pc::Color::hex(0xffffff, 0.8f), pc::Color::hex(0xffffff, 0.f), 0.3f};
  if (name == "speed_burst") return speed;
  if (name == "blast") return blast;
  if (name == "shield_bubble") return shield;
  if (name == "pickup_sparkle" || name == "coin_sparkle") return sparkle;
  return puff;
}

uint32_t mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}
float unit(uint32_t& s) {
  s = mix(s + 0x9e3779b9u);
  return static_cast<float>(s & 0xffffff) / static_cast<float>(0x1000000);
}

void particle(const Effect& fx, pc::Vec3 origin, uint32_t seed, float t, std::vector<ParticleQuad>& out) {
  if (t < 0 || t > fx.life) return;
  uint32_t s = seed;
  // A direction on the sphere, pulled towards the bias by (1 - spread).
  float z = unit(s) * 2 - 1, a = unit(s) * 2 * pc::kPi, r = std::sqrt(std::max(0.f, 1 - z * z));
  pc::Vec3 dir{r * std::cos(a), z, r * std::sin(a)};
  float speed = fx.speedMin + (fx.speedMax - fx.speedMin) * unit(s);
  pc::Vec3 v = dir * (speed * fx.spread) + fx.bias * (0.6f + 0.8f * unit(s));
  float life = fx.life * (0.6f + 0.4f * unit(s));
  if (t > life) return;
  float k = t / life;
  pc::Vec3 p = origin + pc::Vec3{0, fx.riseY, 0} + v * t + pc::Vec3{0, 0.5f * fx.gravity * t * t, 0};
  pc::Color c = pc::lerp(fx.colorStart, fx.colorEnd, k);
  float size = fx.sizeStart + (fx.sizeEnd - fx.sizeStart) * k;
  out.push_back({p.x, p.y, p.z, size * (0.7f + 0.6f * unit(s)), c.r, c.g, c.b, c.a});
}

}  // namespace

void emitParticles(const Emitter& e, std::vector<ParticleQuad>& quads, std::vector<MeshInstance>& meshes) {
  const pc::ParticleSystem& ps = *e.system;
  const Effect& fx = effectFor(ps.effect);
  pc::Vec3 origin = e.world.translation();
  auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ps) >> 4);
  float age = e.age;
  float duration = ps.duration > 0 ? ps.duration : 1.f;
  for (int i = 0; i < fx.burst; ++i) particle(fx, origin, mix(base + static_cast<uint32_t>(i)), age, quads);
  if (fx.rate > 0) {
    // Particles born at n / rate, for those still alive; a looping effect never stops emitting.
    auto first = static_cast<long>(std::ceil((age - fx.life) * fx.rate));
    auto last = static_cast<long>(std::floor(age * fx.rate));
    if (first < 0) first = 0;
    if (!ps.loop) last = std::min(last, static_cast<long>(duration * fx.rate));
    for (long n = first; n <= last; ++n) {
      float born = static_cast<float>(n) / fx.rate;
      particle(fx, origin, mix(base ^ static_cast<uint32_t>(n * 7919 + 13)), age - born, quads);
    }
  }
  if (ps.effect == "shield_bubble") {
    float pulse = 1.f + 0.04f * std::sin(age * 6.f);
    float s = 1.05f * pulse;
    Mat4 m = Mat4::trs(origin + pc::Vec3{0, 0.7f, 0}, pc::Quat::angleAxis(age * 40.f, pc::Vec3::up()), {s, s, s});
    meshes.push_back({&kBubbleMesh, m, pc::Color(1, 1, 1, 1), false});
  }
}

}  // namespace render
