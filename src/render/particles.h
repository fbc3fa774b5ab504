#pragma once
// The particle effects by name: speed burst, blast, shield bubble, pickup sparkle. Every
// particle is a pure function of its emitter's age and its own index, so nothing is simulated
// step by step and a paused game shows a still effect.
#include <vector>

#include "render/scene_walk.h"

namespace render {

struct ParticleQuad {
  float x, y, z, size;
  float r, g, b, a;
};

// Appends the dots of one emitter, and the meshes an effect shows (the shield's bubble).
void emitParticles(const Emitter& e, std::vector<ParticleQuad>& quads, std::vector<MeshInstance>& meshes);

}  // namespace render
