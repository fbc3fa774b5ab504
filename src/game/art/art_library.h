#pragma once
// The art module's entry point: installs the voxel art and the synthesized sounds as engine
// services for the renderer and the scene builders.
#include "engine/art_library.h"
#include "engine/engine.h"

namespace art {

// Meshes, sprites and poses, all built in code on request.
class VoxelArtLibrary final : public pc::ArtLibrary {
 public:
  bool mesh(const std::string& name, pc::MeshData& out) override;
  bool sprite(const std::string& name, pc::ImageData& out) override;
  std::string portraitMesh(const std::string& sprite) override;
  bool pose(const std::string& state, float time, pc::Pose& out) override;
  bool effect(const std::string& name, pc::EffectLook& out) override;
};

// Installs the art library and, when `withSounds`, the synthesized sound library (every clip
// made now) as the engine's services. Headless runs may skip the sounds to start faster.
void installArt(pc::Engine& engine, bool withSounds = true);

}  // namespace art
