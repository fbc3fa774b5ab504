#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/art/art_library.h"
#include "game/art/mesh_names.h"
#include "render/mesh_cache.h"

namespace {

using Triangle = std::array<uint32_t, 3>;

std::vector<Triangle> triangles(const pc::MeshData& d, size_t first, size_t count) {
  std::vector<Triangle> t;
  for (size_t i = first; i < first + count; i += 3) t.push_back({d.indices[i], d.indices[i + 1], d.indices[i + 2]});
  return t;
}

// The strips are cut into slabs that hold every triangle once, in the art's order within a slab,
// and each slab's sphere holds all of its vertices (a slab outside the view is then truly unseen).
TEST(MeshChunks, StripsAreCutIntoSlabsThatKeepEveryTriangleInsideTheirBounds) {
  art::VoxelArtLibrary lib;
  std::vector<std::string> names{art::kStartGround};
  for (int lanes : {1, 3, 6}) names.push_back(art::road(lanes));
  for (int i = 0; i < art::kGreenBeltVariants; ++i) names.push_back(art::greenBelt(i));
  for (const auto& n : names) {
    pc::MeshData d;
    ASSERT_TRUE(lib.mesh(n, d)) << n;
    const pc::MeshData original = d;
    auto chunks = render::chunkAlongX(d);
    ASSERT_GE(chunks.size(), 2u) << n;
    ASSERT_EQ(d.indices.size(), original.indices.size()) << n;
    std::vector<Triangle> all;
    size_t next = 0;
    for (const auto& c : chunks) {
      ASSERT_EQ(static_cast<size_t>(c.first), next) << n;
      next += static_cast<size_t>(c.count);
      auto tris = triangles(d, static_cast<size_t>(c.first), static_cast<size_t>(c.count));
      for (const Triangle& t : tris)
        for (uint32_t v : t) {
          const float* p = d.vertices[v].position;
          EXPECT_LE(pc::distance(pc::Vec3{p[0], p[1], p[2]}, c.center), c.radius + 1e-3f) << n;
        }
      // Order within a slab is the art's order (coplanar pieces keep which one is drawn over).
      auto orig = triangles(original, 0, original.indices.size());
      size_t at = 0;
      for (const Triangle& t : tris) {
        auto it = std::find(orig.begin() + static_cast<long>(at), orig.end(), t);
        ASSERT_NE(it, orig.end()) << n;
        at = static_cast<size_t>(it - orig.begin()) + 1;
      }
      all.insert(all.end(), tris.begin(), tris.end());
    }
    EXPECT_EQ(next, d.indices.size()) << n;
    auto want = triangles(original, 0, original.indices.size());
    std::sort(all.begin(), all.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(all, want) << n;
  }
}

TEST(MeshChunks, NarrowMeshesAreDrawnWhole) {
  pc::MeshData box = render::fallbackBox();
  const auto before = box.indices;
  EXPECT_TRUE(render::chunkAlongX(box).empty());
  EXPECT_EQ(box.indices, before);
}

}  // namespace
