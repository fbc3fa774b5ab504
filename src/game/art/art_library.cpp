/*
 * Connects the art builders to the engine: each VoxelArtLibrary method passes a name to a builder
 * function, and installArt registers the library as a service.
 */
#include "game/art/art_library.h"

#include "game/art/effects.h"
#include "game/art/icons.h"
#include "game/art/mesh_names.h"
#include "game/art/models.h"
#include "game/art/poses.h"
#include "game/art/synth_sounds.h"

namespace art {

bool VoxelArtLibrary::mesh(const std::string& name, pc::MeshData& out) { return buildMeshByName(name, out); }

bool VoxelArtLibrary::sprite(const std::string& name, pc::ImageData& out) { return buildSprite(name, out); }

std::string VoxelArtLibrary::portraitMesh(const std::string& sprite) {
  // Searches the characters for the one whose portrait has this name; any other sprite gives an
  // empty string.
  for (int i = 0; i < kPlayerCharacters; ++i)
    if (sprite == portrait(i)) return playerChicken(i);
  return {};
}

bool VoxelArtLibrary::pose(const std::string& state, float time, pc::Pose& out) { return poseFor(state, time, out); }

bool VoxelArtLibrary::effect(const std::string& name, pc::EffectLook& out) {
  // Reports success for every name, as effectLook returns no failure here.
  effectLook(name, out);
  return true;
}

void installArt(pc::Engine& engine, bool withSounds) {
  engine.setService<pc::ArtLibrary>(std::make_shared<VoxelArtLibrary>());
  if (withSounds) {
    auto sounds = std::make_shared<SynthSoundLibrary>();
    // Runs before the service is set, so users never find a library still without its clips.
    sounds->synthesizeAll();
    engine.setService<game::SoundLibrary>(sounds);
  }
}

}  // namespace art
