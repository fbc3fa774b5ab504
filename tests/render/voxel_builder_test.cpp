#include "game/art/voxel_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using pc::Vec3;

// A triangle's normal and centre, from the mesh.
struct Tri {
  Vec3 normal, centre;
};

std::vector<Tri> tris(const pc::MeshData& m) {
  std::vector<Tri> out;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    Tri t{};
    const float* n = m.vertices[m.indices[i]].normal;
    t.normal = {n[0], n[1], n[2]};
    for (int k = 0; k < 3; ++k) {
      const float* p = m.vertices[m.indices[i + static_cast<size_t>(k)]].position;
      t.centre = t.centre + Vec3{p[0], p[1], p[2]} * (1.f / 3.f);
    }
    out.push_back(t);
  }
  return out;
}

// Where boxes touch or overlap, the faces that look into another opaque box are left out, and
// only those: a face partly outside, a face on a box's boundary looking out of it, faces in
// a translucent box and flat quads all stay.
TEST(VoxelBuilderFaces, FacesLookingIntoAnotherOpaqueBoxAreLeftOut) {
  struct Case {
    const char* what;
    std::function<void(art::VoxelBuilder&)> build;
    size_t triangles;
    // A face that must be gone: none of the kept triangles lies on it with that normal.
    bool checkGone;
    Vec3 goneCentre, goneNormal;
  } cases[] = {
      {"two boxes side by side lose the two faces where they touch",
       [](art::VoxelBuilder& b) {
         b.box({0, 0, 0}, {1, 1, 1}, 0xff0000);
         b.box({1, 0, 0}, {2, 1, 1}, 0x00ff00);
       },
       20, true, {1, 0.5f, 0.5f}, {1, 0, 0}},
      {"a box inside another is gone whole",
       [](art::VoxelBuilder& b) {
         b.box({0, 0, 0}, {3, 3, 3}, 0xff0000);
         b.box({1, 1, 1}, {2, 2, 2}, 0x00ff00);
       },
       12, true, {1.5f, 2, 1.5f}, {0, 1, 0}},
      {"a box half sunk in another loses only the face wholly inside it",
       [](art::VoxelBuilder& b) {
         b.box({0, 0, 0}, {2, 2, 2}, 0xff0000);
         b.box({1, 0.5f, 0.5f}, {3, 1.5f, 1.5f}, 0x00ff00);
       },
       22, true, {1, 1, 1}, {-1, 0, 0}},
      {"the same box twice keeps both: each face looks out of the other", [](art::VoxelBuilder& b) {
         b.box({0, 0, 0}, {1, 1, 1}, 0xff0000);
         b.box({0, 0, 0}, {1, 1, 1}, 0x00ff00);
       },
       24, false, {}, {}},
      {"a translucent box hides nothing", [](art::VoxelBuilder& b) {
         b.box({0, 0, 0}, {3, 3, 3}, 0xffffff, 0.4f);
         b.box({1, 1, 1}, {2, 2, 2}, 0x00ff00);
       },
       24, false, {}, {}},
      {"a marking laid on a box's top stays, and so does the top", [](art::VoxelBuilder& b) {
         b.standing({0, 0, 0}, {4, 0.1f, 4}, 0x333333);
         b.flat(1, 1, 2, 2, 0.1f, 0xffffff);
       },
       12, false, {}, {}},
      {"a box standing on another hides the top under it",
       [](art::VoxelBuilder& b) {
         b.box({0, 0, 0}, {2, 1, 2}, 0xff0000);
         b.box({0, 1, 0}, {2, 2, 2}, 0x00ff00);
       },
       20, true, {1, 1, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    art::VoxelBuilder b;
    c.build(b);
    pc::MeshData m = b.finish();
    EXPECT_EQ(m.indices.size() / 3, c.triangles) << c.what;
    // Every vertex kept is one a kept triangle uses.
    std::vector<bool> used(m.vertices.size(), false);
    for (uint32_t i : m.indices) {
      ASSERT_LT(i, m.vertices.size()) << c.what;
      used[i] = true;
    }
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; })) << c.what;
    if (!c.checkGone) continue;
    for (const Tri& t : tris(m)) {
      bool onPlane = false;
      if (std::fabs(c.goneNormal.x) > 0) onPlane = std::fabs(t.centre.x - c.goneCentre.x) < 1e-4f;
      if (std::fabs(c.goneNormal.y) > 0) onPlane = std::fabs(t.centre.y - c.goneCentre.y) < 1e-4f;
      if (std::fabs(c.goneNormal.z) > 0) onPlane = std::fabs(t.centre.z - c.goneCentre.z) < 1e-4f;
      EXPECT_FALSE(onPlane && pc::dot(t.normal, c.goneNormal) > 0.99f) << c.what;
    }
  }
}

}  // namespace
