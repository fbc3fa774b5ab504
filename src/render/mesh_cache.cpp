/*
 * Loads meshes by name, reorders their triangles for cheaper drawing and keeps them in GL buffers.
 * The index order is settled before the upload: wide, flat, opaque meshes are cut into slabs along
 * x, and others get their small triangles moved to the end. The ranges recorded in GpuMesh refer
 * to that final order. Each vertex array also has five per-instance attributes, whose source is
 * set separately by bindInstances before drawing.
 */
#include "render/mesh_cache.h"

#include <algorithm>
#include <cmath>

namespace render {

// Stands in for a mesh that cannot be loaded: an opaque unit cube resting on y = 0. Faces do not
// share vertices, so each keeps its own flat normal.
pc::MeshData fallbackBox() {
  pc::MeshData m;
  const float h = 0.5f;
  struct F {
    pc::Vec3 n, u, v;
  };
  // In each row u cross v equals n, which gives the six faces the same winding; swapping u and v
  // would turn that face inside out.
  const F faces[6] = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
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

namespace {
// Whether triangle t of `d` is a detail: every edge under kDetailEdge.
bool isDetail(const pc::MeshData& d, size_t t) {
  // The longest edge decides, so a long thin sliver counts as large however little area it covers.
  float longest = 0;
  for (size_t k = 0; k < 3; ++k) {
    const float *a = d.vertices[d.indices[t * 3 + k]].position, *b = d.vertices[d.indices[t * 3 + (k + 1) % 3]].position;
    longest = std::max(longest, pc::distance(pc::Vec3{a[0], a[1], a[2]}, pc::Vec3{b[0], b[1], b[2]}));
  }
  return longest < kDetailEdge;
}
}  // namespace

// Reorders d.indices so that each slab's large triangles and details form one contiguous range
// each, and returns those ranges with bounding spheres. A mesh under two chunk widths returns no
// chunks and is left untouched. The bounds in d must be right, since the slabs are measured from
// them.
std::vector<GpuMesh::Chunk> chunkAlongX(pc::MeshData& d) {
  std::vector<GpuMesh::Chunk> chunks;
  float width = d.boundsMax.x - d.boundsMin.x;
  if (width < 2 * kChunkWidth || d.indices.size() < 3) return chunks;
  // The division rounds down, so slabs are never narrower than kChunkWidth: a width of 2.7 chunks
  // gives 2 slabs of 1.35 each.
  const int cells = std::max(2, static_cast<int>(width / kChunkWidth));
  const size_t triangles = d.indices.size() / 3;
  // Each triangle's slab, and whether it is a detail: its place in the new order is
  // (detail, slab, art order).
  std::vector<int> key(triangles);
  std::vector<size_t> order(triangles);
  auto at = [&](size_t t, int k) {
    const float* p = d.vertices[d.indices[t * 3 + static_cast<size_t>(k)]].position;
    return pc::Vec3{p[0], p[1], p[2]};
  };
  for (size_t t = 0; t < triangles; ++t) {
    pc::Vec3 a = at(t, 0), b = at(t, 1), c = at(t, 2);
    float cx = (a.x + b.x + c.x) / 3.f;
    // A centroid on the right-hand bound would compute slab number cells, so it is clamped into
    // the last one.
    int cell = std::clamp(static_cast<int>((cx - d.boundsMin.x) / width * static_cast<float>(cells)), 0, cells - 1);
    // With 4 slabs, key 2 means the large triangles of slab 2 and key 6 its details; 6 % 4 finds
    // the slab again below.
    key[t] = (isDetail(d, t) ? cells : 0) + cell;
    order[t] = t;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
  std::vector<uint32_t> indices;
  indices.reserve(d.indices.size());
  std::vector<pc::Vec3> lo(static_cast<size_t>(cells), pc::Vec3{1e30f, 1e30f, 1e30f}),
      hi(static_cast<size_t>(cells), pc::Vec3{-1e30f, -1e30f, -1e30f});
  chunks.resize(static_cast<size_t>(cells));
  // Each pass consumes one run of equal keys, and the inner loop advances i. A slab can come up
  // twice, for large triangles and for details, and both runs widen the same box.
  for (size_t i = 0; i < triangles;) {
    const int k = key[order[i]], cell = k % cells;
    const auto first = static_cast<GLsizei>(indices.size());
    auto& l = lo[static_cast<size_t>(cell)];
    auto& h = hi[static_cast<size_t>(cell)];
    for (; i < triangles && key[order[i]] == k; ++i)
      for (int v = 0; v < 3; ++v) {
        indices.push_back(d.indices[order[i] * 3 + static_cast<size_t>(v)]);
        pc::Vec3 p = at(order[i], v);
        l = {std::min(l.x, p.x), std::min(l.y, p.y), std::min(l.z, p.z)};
        h = {std::max(h.x, p.x), std::max(h.y, p.y), std::max(h.z, p.z)};
      }
    GpuMesh::Chunk& c = chunks[static_cast<size_t>(cell)];
    const auto count = static_cast<GLsizei>(indices.size()) - first;
    if (k >= cells)
      c.detailFirst = first, c.detailCount = count;
    else
      c.first = first, c.count = count;
  }
  // Empty slabs (a gap in the art) are dropped; the ranges of the others stay where they are.
  std::vector<GpuMesh::Chunk> kept;
  for (size_t cell = 0; cell < chunks.size(); ++cell) {
    GpuMesh::Chunk c = chunks[cell];
    if (c.count == 0 && c.detailCount == 0) continue;
    c.center = (lo[cell] + hi[cell]) * 0.5f;
    // Half the box's diagonal encloses whole triangles, including those that reach over the slab's
    // edge, because the box grew by their vertices and not their centroids.
    c.radius = (hi[cell] - lo[cell]).length() * 0.5f;
    kept.push_back(c);
  }
  // The old indices are replaced last, because the loop above still reads them through at().
  d.indices = std::move(indices);
  return kept;
}

// Moves details behind the large triangles, keeping the order within both groups, and returns the
// number of indices before the first detail. Large, small, large becomes 0, 2, 1 and returns 6, so
// drawing the first 6 indices leaves the detail out.
size_t detailsLast(pc::MeshData& d) {
  const size_t triangles = d.indices.size() / 3;
  std::vector<uint32_t> large, small;
  large.reserve(d.indices.size());
  for (size_t t = 0; t < triangles; ++t) {
    const uint32_t* tri = &d.indices[t * 3];
    std::vector<uint32_t>& to = isDetail(d, t) ? small : large;
    to.insert(to.end(), tri, tri + 3);
  }
  const size_t count = large.size();
  large.insert(large.end(), small.begin(), small.end());
  large.insert(large.end(), d.indices.begin() + static_cast<long>(triangles * 3), d.indices.end());
  d.indices = std::move(large);
  return count;
}

MeshCache::~MeshCache() { clear(); }

// The destructor comes here too, so the GL context must still be current when a filled cache is
// destroyed.
void MeshCache::clear() {
  for (auto& [name, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  meshes_.clear();
}

GpuMesh MeshCache::upload(pc::MeshData& d) {
  GpuMesh g;
  pc::Vec3 ext = d.boundsMax - d.boundsMin;
  // Ground is wide and low: 10 x 2 x 6 qualifies, since 2 is below a quarter of 10 and 10 exceeds
  // 4.
  g.ground = ext.y < 0.25f * std::max(ext.x, ext.z) && std::max(ext.x, ext.z) > 4.f;
  g.transparent =
      std::any_of(d.vertices.begin(), d.vertices.end(), [](const pc::MeshVertex& v) { return v.color[3] < 250; });
  if (g.ground && !g.transparent) g.chunks = chunkAlongX(d);
  // This may reorder d.indices, so it has to run before the index buffer is filled. With chunks
  // the count covers the whole mesh, as each chunk carries its own detail range.
  g.farCount = static_cast<GLsizei>(g.chunks.empty() ? detailsLast(d) : d.indices.size());
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(pc::MeshVertex)), d.vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  // The vertex array records this binding, so it must be made while g.vao is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(pc::MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(pc::MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(pc::MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(pc::MeshVertex, color)));
  // Divisor 1 advances these attributes once per instance instead of once per vertex.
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
  return g;
}

const GpuMesh& MeshCache::get(const std::string& name, pc::ArtLibrary* art) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return it->second;
  pc::MeshData d;
  // The box is cached under the requested name, so a mesh that failed to load is not asked for
  // again until clear.
  if (!art || !art->mesh(name, d) || d.indices.empty()) d = fallbackBox();
  return meshes_[name] = upload(d);
}

// Changes the vertex array bound at the time, so bind the mesh's own first. An instance is 20
// floats, or 80 bytes: with offset 160 reading starts at the third instance, and attribute 4
// begins at byte 176.
void MeshCache::bindInstances(GLuint buffer, size_t offset) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = 20 * sizeof(float);
  for (GLuint i = 0; i < 5; ++i)
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset + i * 4 * sizeof(float)));
}

}  // namespace render
