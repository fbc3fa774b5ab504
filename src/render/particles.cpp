/*
 * Works out where each live dot of an effect stands at a given age and writes it as a quad.
 * emitParticles picks a seed and an age for every dot of the opening burst and of the steady
 * stream, and particle() turns the pair into position, colour and size. EffectLooks supplies the
 * looks and remembers the names that had none.
 */
#include "render/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace render {

namespace {

uint32_t mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}
// Advances `s` and returns its low 24 bits as a fraction in [0, 1); a float holds 24 bits exactly,
// so the result never rounds up to 1.
float unit(uint32_t& s) {
  s = mix(s + 0x9e3779b9u);
  return static_cast<float>(s & 0xffffff) / static_cast<float>(0x1000000);
}

void particle(const pc::EffectLook& fx, pc::Vec3 origin, uint32_t seed, float t, std::vector<ParticleQuad>& out) {
  if (t < 0 || t > fx.life) return;
  uint32_t s = seed;
  // A direction on the sphere, pulled towards the bias by (1 - spread).
  float z = unit(s) * 2 - 1, a = unit(s) * 2 * pc::kPi, r = std::sqrt(std::max(0.f, 1 - z * z));
  pc::Vec3 dir{r * std::cos(a), z, r * std::sin(a)};
  float speed = fx.speedMin + (fx.speedMax - fx.speedMin) * unit(s);
  pc::Vec3 v = dir * (speed * fx.spread) + fx.bias * (0.6f + 0.8f * unit(s));
  // Each dot lives 0.6 to 1 times fx.life, so the first test above drops only dots that are dead
  // anyway.
  float life = fx.life * (0.6f + 0.4f * unit(s));
  if (t > life) return;
  float k = t / life;
  pc::Vec3 p = origin + pc::Vec3{0, fx.riseY, 0} + v * t + pc::Vec3{0, 0.5f * fx.gravity * t * t, 0};
  pc::Color c = pc::lerp(fx.colorStart, fx.colorEnd, k);
  float size = fx.sizeStart + (fx.sizeEnd - fx.sizeStart) * k;
  out.push_back({p.x, p.y, p.z, size * (0.7f + 0.6f * unit(s)), c.r, c.g, c.b, c.a});
}

}  // namespace

const pc::EffectLook* EffectLooks::get(const std::string& name, pc::ArtLibrary* art) {
  if (auto it = looks_.find(name); it != looks_.end()) return &it->second;
  if (!art || missing_.count(name)) return nullptr;
  pc::EffectLook look;
  if (!art->effect(name, look)) {
    missing_.insert(name);
    return nullptr;
  }
  // unordered_map keeps its elements in place when it grows, so pointers handed out earlier stay
  // valid.
  return &looks_.emplace(name, std::move(look)).first->second;
}

void emitParticles(const Emitter& e, const pc::EffectLook& fx, std::vector<ParticleQuad>& quads,
                   std::vector<MeshInstance>& meshes) {
  const pc::ParticleSystem& ps = *e.system;
  pc::Vec3 origin = e.world.translation();
  // The seed comes from the system's address, so a dot keeps its path from frame to frame while
  // the system stays where it is.
  auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ps) >> 4);
  float age = e.age;
  float duration = ps.duration > 0 ? ps.duration : 1.f;
  for (int i = 0; i < fx.burst; ++i) particle(fx, origin, mix(base + static_cast<uint32_t>(i)), age, quads);
  if (fx.rate > 0) {
    // Particles born at n / rate, for those still alive; a looping effect never stops emitting.
    auto first = static_cast<long>(std::ceil((age - fx.life) * fx.rate));
    // At age 2 with life 0.5 and rate 10, first is 15 and last 20: six dots, born from 1.5 to 2.
    auto last = static_cast<long>(std::floor(age * fx.rate));
    if (first < 0) first = 0;
    if (!ps.loop) last = std::min(last, static_cast<long>(duration * fx.rate));
    for (long n = first; n <= last; ++n) {
      float born = static_cast<float>(n) / fx.rate;
      particle(fx, origin, mix(base ^ static_cast<uint32_t>(n * 7919 + 13)), age - born, quads);
    }
  }
  if (!fx.mesh.empty()) {
    float pulse = 1.f + fx.meshPulse * std::sin(age * fx.meshPulseRate);
    float s = fx.meshScale * pulse;
    Mat4 m = Mat4::trs(origin + pc::Vec3{0, fx.meshHeight, 0}, pc::Quat::angleAxis(age * fx.meshSpin, pc::Vec3::up()),
                       {s, s, s});
    meshes.push_back({&fx.mesh, m, pc::Color(1, 1, 1, 1), false});
  }
}

}  // namespace render
