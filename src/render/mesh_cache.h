#pragma once
// GPU copies of the art's meshes, uploaded on first use. An unknown name gets a plain box.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/art_library.h"

namespace render {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  pc::Vec3 boundsMin, boundsMax;
  pc::Vec3 center;  // of the bounds
  float radius = 0; // of the bounds' sphere
  bool transparent = false;
  bool ground = false;  // flat and wide: strips and decals cast no blob shadow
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
  GpuMesh upload(const pc::MeshData& data);
  std::unordered_map<std::string, GpuMesh> meshes_;
};

// The built-in fallback: a unit box standing on y = 0.
pc::MeshData fallbackBox();

}  // namespace render
