#pragma once
// Builds blocky meshes from coloured boxes and flat quads; every model of the game is made here.
#include <cstdint>
#include <vector>

#include "engine/art_library.h"

namespace art {

// Faces longer than this are cut into pieces (per-vertex fog stays right on the long strips).
constexpr float kMaxFaceEdge = 16.f;

class VoxelBuilder {
 public:
  // An axis-aligned box from `lo` to `hi` in one colour (sRGB hex), all six faces.
  void box(pc::Vec3 lo, pc::Vec3 hi, uint32_t rgb, float alpha = 1.f);
  // A box given by its centre and full size.
  void cube(pc::Vec3 center, pc::Vec3 size, uint32_t rgb) { box(center - size * 0.5f, center + size * 0.5f, rgb); }
  // A box without its bottom face (things standing on the ground never show it).
  void standing(pc::Vec3 lo, pc::Vec3 hi, uint32_t rgb);
  // An upward-facing rectangle at height y.
  void flat(float x0, float z0, float x1, float z1, float y, uint32_t rgb);
  // A round-ish disc of boxes in the x-y plane (coins, wheels seen side on) of `radius`, `depth` along z.
  void disc(pc::Vec3 center, float radius, float depth, uint32_t rgb, int steps = 5);
  // A low-poly sphere (alpha for bubbles).
  void sphere(pc::Vec3 center, float radius, uint32_t rgb, float alpha, int rings = 8, int segments = 12);
  // Appends another mesh moved by `offset` (e.g. a prop onto a ground).
  void append(const pc::MeshData& m, pc::Vec3 offset);
  // Mirrors every following box across x = 0 as well (symmetric models).
  void setMirrorX(bool on) { mirror_ = on; }
  // The mesh, without the box faces that no eye outside the boxes can see: those that lie in
  // another opaque box and face into it (where boxes touch or overlap).
  pc::MeshData finish();
  size_t vertexCount() const { return mesh_.vertices.size(); }

 private:
  void face(pc::Vec3 a, pc::Vec3 b, pc::Vec3 c, pc::Vec3 d, pc::Vec3 n, uint32_t rgb, float alpha);
  void rawBox(pc::Vec3 lo, pc::Vec3 hi, uint32_t rgb, float alpha, bool bottom);
  // The opaque boxes, and every box face with the indices it was given.
  struct Box {
    pc::Vec3 lo, hi;
  };
  struct BoxFace {
    int axis;        // of the normal: 0 x, 1 y, 2 z
    bool positive;   // the normal points along +axis
    Box rect;        // the face itself (flat along `axis`)
    size_t firstIndex, indexCount;
  };
  pc::MeshData mesh_;
  std::vector<Box> opaqueBoxes_;
  std::vector<BoxFace> boxFaces_;
  bool mirror_ = false;
};

}  // namespace art
