/*
 * Collects coloured boxes, flats, discs and spheres into one triangle mesh. Box shapes go through
 * rawBox, which sends each side to face and notes which indices it produced and where the side
 * lies; opaque boxes are noted as well. finish compares these two lists, drops sides buried in an
 * opaque box, sets the bounds and empties the builder. Flats, spheres and appended meshes are not
 * in the lists, so they stay whole and hide nothing. The noted index ranges hold because indices
 * are only added until finish runs.
 */
#include "game/art/voxel_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace art {

using pc::Vec3;

void VoxelBuilder::face(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, uint32_t rgb, float alpha) {
  // Counter-clockwise seen from the side the normal points to. A long face (the strips reach
  // 220 m across) becomes a grid of pieces at most kMaxFaceEdge long: lighting and fog are
  // worked out per vertex, and across a short piece the distance to the camera is nearly linear.
  (void)c;  // a rectangle: c == b + d - a
  uint8_t col[4] = {static_cast<uint8_t>((rgb >> 16) & 255), static_cast<uint8_t>((rgb >> 8) & 255),
                    static_cast<uint8_t>(rgb & 255),
                    static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.f, 1.f) * 255))};
  Vec3 du = b - a, dv = d - a;
  // The small subtraction keeps rounding from adding a piece: a ratio of 2.00005 still gives 2,
  // while 2.5 gives 3.
  int nu = std::max(1, static_cast<int>(std::ceil(du.length() / kMaxFaceEdge - 1e-4f)));
  int nv = std::max(1, static_cast<int>(std::ceil(dv.length() / kMaxFaceEdge - 1e-4f)));
  auto base = static_cast<uint32_t>(mesh_.vertices.size());
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      Vec3 p = a + du * (static_cast<float>(i) / static_cast<float>(nu)) +
               dv * (static_cast<float>(j) / static_cast<float>(nv));
      // Vertices are shared within a face but not between faces, which keeps box edges hard.
      mesh_.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {col[0], col[1], col[2], col[3]}});
    }
  auto row = static_cast<uint32_t>(nu + 1);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      uint32_t p00 = base + static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i), p10 = p00 + 1, p11 = p10 + row,
               p01 = p00 + row;
      for (uint32_t k : {p00, p10, p11, p00, p11, p01}) mesh_.indices.push_back(k);
    }
}

void VoxelBuilder::rawBox(Vec3 lo, Vec3 hi, uint32_t rgb, float alpha, bool bottom) {
  float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  // Adds one side and records it with the range of indices it took, since face may split it into
  // many triangles.
  auto boxFace = [&](int axis, bool positive, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    const size_t first = mesh_.indices.size();
    face(a, b, c, d, n, rgb, alpha);
    Box rect{lo, hi};
    // Flatten rect onto the side: for the top, lo.y becomes y1 as well, so lo and hi agree along
    // axis.
    float& at = axis == 0 ? (positive ? rect.lo.x : rect.hi.x) : axis == 1 ? (positive ? rect.lo.y : rect.hi.y)
                                                                            : (positive ? rect.lo.z : rect.hi.z);
    at = axis == 0 ? (positive ? x1 : x0) : axis == 1 ? (positive ? y1 : y0) : (positive ? z1 : z0);
    boxFaces_.push_back({axis, positive, rect, first, mesh_.indices.size() - first});
  };
  boxFace(1, true, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0});  // top
  if (bottom) boxFace(1, false, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
  boxFace(2, true, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
  boxFace(2, false, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {0, 0, -1});
  boxFace(0, true, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {1, 0, 0});
  boxFace(0, false, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0});
  // A translucent box lets what is inside it show, so it must not hide anything.
  if (alpha >= 1.f) opaqueBoxes_.push_back({lo, hi});
}

void VoxelBuilder::box(Vec3 lo, Vec3 hi, uint32_t rgb, float alpha) {
  rawBox(lo, hi, rgb, alpha, true);
  // With mirroring on, a box clear of x = 0 gets a twin: 0.2..0.5 also gives -0.5..-0.2, with lo
  // and hi swapped to keep lo the smaller. One that touches or crosses the centre is added once.
  if (mirror_ && (lo.x > 1e-4f || hi.x < -1e-4f)) rawBox({-hi.x, lo.y, lo.z}, {-lo.x, hi.y, hi.z}, rgb, alpha, true);
}

// Like box, mirroring included, but leaves out the underside, so it fits shapes whose bottom is
// not seen.
void VoxelBuilder::standing(Vec3 lo, Vec3 hi, uint32_t rgb) {
  rawBox(lo, hi, rgb, 1.f, false);
  if (mirror_ && (lo.x > 1e-4f || hi.x < -1e-4f)) rawBox({-hi.x, lo.y, lo.z}, {-lo.x, hi.y, hi.z}, rgb, 1.f, false);
}

void VoxelBuilder::flat(float x0, float z0, float x1, float z1, float y, uint32_t rgb) {
  face({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {0, 1, 0}, rgb, 1.f);
}

void VoxelBuilder::disc(Vec3 c, float radius, float depth, uint32_t rgb, int steps) {
  // Horizontal slabs whose half widths follow the circle: a pixel-art disc.
  float h = 2 * radius / static_cast<float>(steps);
  for (int i = 0; i < steps; ++i) {
    float y0 = -radius + h * static_cast<float>(i), y1 = y0 + h;
    float ym = (y0 + y1) * 0.5f;
    // Half the chord at mid-height plus a little, capped at radius below. With radius 1 and 4
    // steps the lowest slab gets 0.66 + 0.075.
    float half = std::sqrt(std::max(0.f, radius * radius - ym * ym)) + h * 0.15f;
    half = std::min(half, radius);
    rawBox({c.x - half, c.y + y0, c.z - depth * 0.5f}, {c.x + half, c.y + y1, c.z + depth * 0.5f}, rgb, 1.f, true);
  }
}

// Rings run from the top pole to the bottom one. The last column repeats the first position so
// that indexing needs no wrap; alpha is not clamped here and must be 0..1.
void VoxelBuilder::sphere(Vec3 c, float r, uint32_t rgb, float alpha, int rings, int segments) {
  uint8_t col[4] = {static_cast<uint8_t>((rgb >> 16) & 255), static_cast<uint8_t>((rgb >> 8) & 255),
                    static_cast<uint8_t>(rgb & 255), static_cast<uint8_t>(std::lround(alpha * 255))};
  auto base = static_cast<uint32_t>(mesh_.vertices.size());
  for (int i = 0; i <= rings; ++i) {
    float th = pc::kPi * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= segments; ++j) {
      float ph = 2 * pc::kPi * static_cast<float>(j) / static_cast<float>(segments);
      Vec3 n{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
      Vec3 p = c + n * r;
      mesh_.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {col[0], col[1], col[2], col[3]}});
    }
  }
  auto row = static_cast<uint32_t>(segments + 1);
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      uint32_t a = base + static_cast<uint32_t>(i) * row + static_cast<uint32_t>(j), b = a + row;
      for (uint32_t k : {a, a + 1, b, a + 1, b + 1, b}) mesh_.indices.push_back(k);
    }
}

void VoxelBuilder::append(const pc::MeshData& m, Vec3 offset) {
  auto base = static_cast<uint32_t>(mesh_.vertices.size());
  for (auto v : m.vertices) {
    v.position[0] += offset.x;
    v.position[1] += offset.y;
    v.position[2] += offset.z;
    mesh_.vertices.push_back(v);
  }
  for (uint32_t i : m.indices) mesh_.indices.push_back(base + i);
}

namespace {
float along(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
}  // namespace

pc::MeshData VoxelBuilder::finish() {
  pc::MeshData out = std::move(mesh_);
  // Leave a valid empty mesh behind the move, so the builder can be filled again.
  mesh_ = {};
  // A face is hidden by a box that holds all of it and lies in front of it: just off the face
  // along its normal is inside that box, which a closed opaque box keeps every eye out of.
  // (A face on a box's boundary looking out of it is not hidden by that box.)
  constexpr float kEps = 1e-5f;
  std::vector<bool> hidden(out.indices.size(), false);
  bool any = false;
  for (const BoxFace& f : boxFaces_) {
    const float at = along(f.rect.lo, f.axis);
    for (const Box& b : opaqueBoxes_) {
      bool holds = true;
      // One box must contain the whole side across the other two axes; two that cover it jointly
      // do not count.
      for (int k = 0; k < 3 && holds; ++k)
        if (k != f.axis)
          holds = along(b.lo, k) <= along(f.rect.lo, k) + kEps && along(f.rect.hi, k) <= along(b.hi, k) + kEps;
      if (!holds) continue;
      const float lo = along(b.lo, f.axis), hi = along(b.hi, f.axis);
      // Strict only at the far side. For a face at x = 1 looking along +x, a box 1..2 or 0.5..2
      // hides it, but a box ending at 1, its own included, does not.
      if (f.positive ? (lo <= at + kEps && at < hi - kEps) : (lo + kEps < at && at <= hi + kEps)) {
        std::fill(hidden.begin() + static_cast<long>(f.firstIndex),
                  hidden.begin() + static_cast<long>(f.firstIndex + f.indexCount), true);
        any = true;
        break;
      }
    }
  }
  opaqueBoxes_.clear();
  boxFaces_.clear();
  if (any) {
    // The kept triangles, and only the vertices they use, both in their order.
    std::vector<uint32_t> remap(out.vertices.size(), UINT32_MAX), indices;
    std::vector<pc::MeshVertex> vertices;
    for (size_t i = 0; i < out.indices.size(); ++i) {
      if (hidden[i]) continue;
      uint32_t& to = remap[out.indices[i]];
      // First use of this vertex: give it the next free slot, which later indices reuse.
      if (to == UINT32_MAX) {
        to = static_cast<uint32_t>(vertices.size());
        vertices.push_back(out.vertices[out.indices[i]]);
      }
      indices.push_back(to);
    }
    out.vertices = std::move(vertices);
    out.indices = std::move(indices);
  }
  // With no vertices the loop below would leave lo at 1e30 and hi at -1e30 as bounds.
  if (out.vertices.empty()) return out;
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (auto& v : out.vertices) {
    lo = {std::min(lo.x, v.position[0]), std::min(lo.y, v.position[1]), std::min(lo.z, v.position[2])};
    hi = {std::max(hi.x, v.position[0]), std::max(hi.y, v.position[1]), std::max(hi.z, v.position[2])};
  }
  out.boundsMin = lo;
  out.boundsMax = hi;
  return out;
}

}  // namespace art
