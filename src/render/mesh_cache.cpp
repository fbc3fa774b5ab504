#include "render/mesh_cache.h"

#include <algorithm>
#include <cmath>

namespace render {

pc::MeshData fallbackBox() {
  pc::MeshData m;
  const float h = 0.5f;
  struct F {
    pc::Vec3 n, u, v;
  };
  const F faces[6] = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                      {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
  for (const F& f : faces) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (auto [a, b] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
      pc::Vec3 p = f.n * h + f.u * (a * h) + f.v * (b * h) + pc::Vec3{0, h, 0};
      m.vertices.push_back({{p.x, p.y, p.z}, {f.n.x, f.n.y, f.n.z}, {230, 120, 200, 255}});
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
  }
  m.boundsMin = {-h, 0, -h};
  m.boundsMax = {h, 2 * h, h};
  return m;
}

MeshCache::~MeshCache() { clear(); }

void MeshCache::clear() {
  for (auto& [name, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  meshes_.clear();
}

GpuMesh MeshCache::upload(const pc::MeshData& d) {
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(pc::MeshVertex)), d.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)), d.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(pc::MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(pc::MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(pc::MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(pc::MeshVertex, color)));
  for (GLuint a = 3; a <= 7; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(d.indices.size());
  g.boundsMin = d.boundsMin;
  g.boundsMax = d.boundsMax;
  g.center = (d.boundsMin + d.boundsMax) * 0.5f;
  g.radius = (d.boundsMax - d.boundsMin).length() * 0.5f;
  g.transparent = std::any_of(d.vertices.begin(), d.vertices.end(), [](const pc::MeshVertex& v) { return v.color[3] < 250; });
  pc::Vec3 ext = d.boundsMax - d.boundsMin;
  g.ground = ext.y < 0.25f * std::max(ext.x, ext.z) && std::max(ext.x, ext.z) > 4.f;
  return g;
}

const GpuMesh& MeshCache::get(const std::string& name, pc::ArtLibrary* art) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return it->second;
  pc::MeshData d;
  if (!art || !art->mesh(name, d) || d.indices.empty()) d = fallbackBox();
  return meshes_[name] = upload(d);
}

void MeshCache::bindInstances(GLuint buffer, size_t offset) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = 20 * sizeof(float);
  for (GLuint i = 0; i < 5; ++i)
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + i * 4 * sizeof(float)));
}

}  // namespace render
