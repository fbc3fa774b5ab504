#pragma once
// The particle effects drawn from their looks (pc::EffectLook), which the art library gives by
// name. Every particle is a pure function of its emitter's age and its own index, so nothing
// is simulated step by step and a paused game shows a still effect.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/art_library.h"
#include "render/scene_walk.h"

namespace render {

struct ParticleQuad {
  float x, y, z, size;
  float r, g, b, a;
};

// The looks asked of the art library, each once; a name it has no look for draws nothing.
class EffectLooks {
 public:
  // Null when there is no art library or it has no look of that name. The look stays put for
  // as long as this cache lives (an effect's mesh name is read through a pointer).
  const pc::EffectLook* get(const std::string& name, pc::ArtLibrary* art);

 private:
  std::unordered_map<std::string, pc::EffectLook> looks_;
  std::unordered_set<std::string> missing_;
};

// Appends the dots of one emitter, and the mesh its effect shows (the shield's bubble).
void emitParticles(const Emitter& e, const pc::EffectLook& fx, std::vector<ParticleQuad>& quads,
                   std::vector<MeshInstance>& meshes);

}  // namespace render
