#pragma once
// GPU copies of the art's meshes, uploaded on first use. An unknown name gets a plain box.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/art_library.h"

namespace render {

struct GpuMesh {
  // A wide mesh's triangles in slabs along x, each with its own bounding sphere, so that the
  // parts of a strip outside the view or beyond the fog are neither shaded nor clipped. A
  // slab's small triangles (grass tufts, apples: every edge under kDetailEdge) are a range of
  // their own, left out where the slab is so far that they would be specks.
  struct Chunk {
    GLsizei first = 0, count = 0;              // the rest, in indices
    GLsizei detailFirst = 0, detailCount = 0;  // the small triangles, in indices
    pc::Vec3 center;                           // of both ranges
    float radius = 0;
  };
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  // A mesh drawn whole has its details (every edge under kDetailEdge: eyes, lamps, hubs) after
  // the rest: its first farCount indices draw it without them, for where they would be specks.
  GLsizei farCount = 0;
  pc::Vec3 boundsMin, boundsMax;
  pc::Vec3 center;   // of the bounds
  float radius = 0;  // of the bounds' sphere
  bool transparent = false;
  bool ground = false;        // flat and wide: strips and decals cast no blob shadow
  std::vector<Chunk> chunks;  // empty for meshes drawn whole
};

class MeshCache {
 public:
  ~MeshCache();
  // The mesh of that name, uploaded now if needed; never null.
  const GpuMesh& get(const std::string& name, pc::ArtLibrary* art);
  // Binds the per-instance attributes (3..7) of `mesh`'s VAO to `instanceBuffer` at `offset`.
  static void bindInstances(GLuint instanceBuffer, size_t offset);
  void clear();
  size_t size() const { return meshes_.size(); }

 private:
  GpuMesh upload(pc::MeshData& data);
  std::unordered_map<std::string, GpuMesh> meshes_;
};

// Slabs along x at least this wide; meshes narrower than two of them are drawn whole.
constexpr float kChunkWidth = 16.f;
// A triangle whose every edge is shorter than this (metres) is a slab's detail.
constexpr float kDetailEdge = 0.25f;
// Reorders `d`'s triangles slab by slab along x: first every slab's larger triangles, then every
// slab's details, each slab's share of either in the art's order. Returns each slab's two index
// ranges and bounds; empty (and `d` untouched) when the mesh is too narrow to be worth cutting.
std::vector<GpuMesh::Chunk> chunkAlongX(pc::MeshData& d);

// Moves `d`'s details (every edge under kDetailEdge) after its other triangles, both in the
// art's order; returns the index count of the others.
size_t detailsLast(pc::MeshData& d);

// The built-in fallback: a unit box standing on y = 0.
pc::MeshData fallbackBox();

}  // namespace render
