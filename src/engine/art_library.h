#pragma once
// CPU-side art that the renderer draws: meshes, sprites and animation poses by name. The game's
// art module builds them and installs an ArtLibrary as an engine service, so the renderer reads
// art without depending on the game.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

namespace pc {

struct MeshVertex {
  float position[3];
  float normal[3];
  uint8_t color[4];
};

// An indexed triangle list; bounds are the box around every vertex.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  Vec3 boundsMin, boundsMax;
};

// Straight (not premultiplied) RGBA, rows from the top.
struct ImageData {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // Nine-slice border in pixels: corners keep their size when the image is stretched (0 = stretch all).
  int slice = 0;
  // A frame: everything further than this fraction of the size from every edge is clear, so
  // drawing may skip the middle (0 = not a frame).
  float hollow = 0.f;
};

// A visual offset an animator state puts on its object (applied after the object's own transform).
struct Pose {
  Vec3 offset;
  Quat rotation;
  Vec3 scale{1, 1, 1};
  // False: a camera riding below the posed object keeps still (a chicken's hop must not shake the view).
  bool carriesCameras = false;
  // Interface poses also fade (pop-ups opening and closing).
  float opacity = 1.f;
};

// How a particle effect looks (ParticleSystem::effect). Every particle is a pure function of
// these, its emitter's age and its own index.
struct EffectLook {
  int burst = 0;     // particles at the start
  float rate = 0.f;  // particles per second while playing (0 = none)
  float life = 1.f;  // seconds each lives
  float speedMin = 0.f, speedMax = 0.f;
  Vec3 bias;           // added to every velocity
  float spread = 1.f;  // 1 = all directions, 0 = along the bias only
  float gravity = 0.f;
  float sizeStart = 0.f, sizeEnd = 0.f;
  Color colorStart, colorEnd;
  float riseY = 0.f;  // start height above the emitter
  // A mesh shown while the effect plays (empty: none): meshHeight above the emitter, scaled
  // meshScale, pulsing by meshPulse at meshPulseRate radians a second, turning meshSpin
  // degrees a second about the vertical.
  std::string mesh;
  float meshHeight = 0.f, meshScale = 1.f, meshPulse = 0.f, meshPulseRate = 0.f, meshSpin = 0.f;
};

class ArtLibrary {
 public:
  virtual ~ArtLibrary() = default;
  // Builds the mesh of that name; false for an unknown name.
  virtual bool mesh(const std::string& name, MeshData& out) = 0;
  // Builds the sprite of that name; false for an unknown name.
  virtual bool sprite(const std::string& name, ImageData& out) = 0;
  // For a sprite drawn from a model (a character portrait): that model's mesh name, else empty.
  virtual std::string portraitMesh(const std::string& sprite) = 0;
  // The pose of an animator state `time` seconds in; false when the state moves nothing.
  virtual bool pose(const std::string& state, float time, Pose& out) = 0;
  // The look of the particle effect of that name; false when the library draws none for it.
  virtual bool effect(const std::string& name, EffectLook& out) {
    (void)name;
    (void)out;
    return false;
  }
};

}  // namespace pc
