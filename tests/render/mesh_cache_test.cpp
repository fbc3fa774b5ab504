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

float longestEdge(const pc::MeshData& d, const Triangle& t) {
  float e = 0;
  for (int k = 0; k < 3; ++k) {
    const float *a = d.vertices[t[static_cast<size_t>(k)]].position, *b = d.vertices[t[static_cast<size_t>((k + 1) % 3)]].position;
    e = std::max(e, pc::distance(pc::Vec3{a[0], a[1], a[2]}, pc::Vec3{b[0], b[1], b[2]}));
  }
  return e;
}

// The strips are cut into slabs that hold every triangle once: first every slab's larger
// triangles, slab after slab, then every slab's details (the small triangles a far slab leaves
// out) in the same way; each range keeps the art's order, and each slab's sphere holds all of
// the vertices of both its ranges (a slab outside the view is then truly unseen).
TEST(MeshChunks, StripsAreCutIntoSlabsThatKeepEveryTriangleInsideTheirBounds) {
  art::VoxelArtLibrary lib;
  std::vector<std::string> names{art::kStartGround, art::kScenery};
  for (int lanes : {1, 3, 6}) names.push_back(art::road(lanes));
  for (int i = 0; i < art::kGreenBeltVariants; ++i) names.push_back(art::greenBelt(i));
  size_t detailsSeen = 0;
  for (const auto& n : names) {
    pc::MeshData d;
    ASSERT_TRUE(lib.mesh(n, d)) << n;
    const pc::MeshData original = d;
    const auto orig = triangles(original, 0, original.indices.size());
    auto chunks = render::chunkAlongX(d);
    ASSERT_GE(chunks.size(), 2u) << n;
    ASSERT_EQ(d.indices.size(), original.indices.size()) << n;
    std::vector<Triangle> all;
    size_t next = 0;
    for (bool details : {false, true})
      for (const auto& c : chunks) {
        auto first = static_cast<size_t>(details ? c.detailFirst : c.first),
             count = static_cast<size_t>(details ? c.detailCount : c.count);
        if (count == 0) continue;
        ASSERT_EQ(first, next) << n;
        next += count;
        auto tris = triangles(d, first, count);
        for (const Triangle& t : tris) {
          EXPECT_EQ(longestEdge(d, t) < render::kDetailEdge, details) << n;
          for (uint32_t v : t) {
            const float* p = d.vertices[v].position;
            EXPECT_LE(pc::distance(pc::Vec3{p[0], p[1], p[2]}, c.center), c.radius + 1e-3f) << n;
          }
        }
        // Order within a range is the art's order (coplanar pieces keep which one is drawn over).
        size_t at = 0;
        for (const Triangle& t : tris) {
          auto it = std::find(orig.begin() + static_cast<long>(at), orig.end(), t);
          ASSERT_NE(it, orig.end()) << n;
          at = static_cast<size_t>(it - orig.begin()) + 1;
        }
        if (details) detailsSeen += tris.size();
        all.insert(all.end(), tris.begin(), tris.end());
      }
    EXPECT_EQ(next, d.indices.size()) << n;
    auto want = orig;
    std::sort(all.begin(), all.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(all, want) << n;
  }
  EXPECT_GT(detailsSeen, 0u) << "the green belts' grass tufts are details";
}

// A far car or chicken is drawn from the first farCount indices: every triangle with an edge of
// kDetailEdge or more, then the small ones; both ranges keep the art's order.
TEST(MeshChunks, AWholeMeshsDetailsFollowTheRestInTheArtsOrder) {
  art::VoxelArtLibrary lib;
  for (const std::string& n : {art::car(0), art::car(3), art::aiChicken(0), std::string(art::kCoin)}) {
    pc::MeshData d;
    ASSERT_TRUE(lib.mesh(n, d)) << n;
    const auto orig = triangles(d, 0, d.indices.size());
    const size_t far = render::detailsLast(d);
    ASSERT_EQ(d.indices.size(), orig.size() * 3) << n;
    ASSERT_EQ(far % 3, 0u) << n;
    ASSERT_GT(far, 0u) << n;
    ASSERT_LT(far, d.indices.size()) << n << " has details";
    for (bool details : {false, true}) {
      std::vector<Triangle> want;
      for (const Triangle& t : orig)
        if ((longestEdge(d, t) < render::kDetailEdge) == details) want.push_back(t);
      EXPECT_EQ(details ? triangles(d, far, d.indices.size() - far) : triangles(d, 0, far), want) << n;
    }
  }
}

TEST(MeshChunks, NarrowMeshesAreDrawnWhole) {
  pc::MeshData box = render::fallbackBox();
  const auto before = box.indices;
  EXPECT_TRUE(render::chunkAlongX(box).empty());
  EXPECT_EQ(box.indices, before);
}

}  // namespace
