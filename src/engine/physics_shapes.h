#pragma once
// The exact tests behind contacts and rays, shared by the physics world and its brute-force
// reference so that both answer every query with the same floats.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/physics.h"
#include "engine/simd4.h"

namespace pc::shapes {

// A collider's shape in world space.
struct WorldShape {
  Collider::Bounds b;  // world-aligned bounds
  Vec3 center;         // world centre
  Vec3 half;           // box half extents in its own axes (scaled)
  Quat invRot;         // world to box axes
  float radius = 0;    // sphere
  bool sphere = false, axisAligned = true, trigger = false;
  // Bounds are the shape itself: an axis-aligned box.
  bool simpleBox() const { return !sphere && axisAligned; }
};

WorldShape worldShape(const Collider& c);
// The same, also giving the centre's offset from the position and the half extents of the
// bounds: what depends on the turn and scale alone.
WorldShape worldShape(const Collider& c, Vec3& offset, Vec3& extent);

inline bool overlaps(const Collider::Bounds& a, const Collider::Bounds& b) {
  return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y && a.min.z <= b.max.z &&
         a.max.z >= b.min.z;
}

// Spheres exactly, boxes as their bounds.
bool touch(const WorldShape& a, const WorldShape& b);

// Ray against an axis-aligned box with the ray's inverse direction precomputed; -1 for a
// miss or a ray that starts inside.
inline float raySlab(const Collider::Bounds& b, Vec3 o, Vec3 inv, float maxDistance) {
  float tx1 = (b.min.x - o.x) * inv.x, tx2 = (b.max.x - o.x) * inv.x;
  float ty1 = (b.min.y - o.y) * inv.y, ty2 = (b.max.y - o.y) * inv.y;
  float tz1 = (b.min.z - o.z) * inv.z, tz2 = (b.max.z - o.z) * inv.z;
  float tmin = std::max(std::max(std::min(tx1, tx2), std::min(ty1, ty2)), std::min(tz1, tz2));
  float tmax = std::min(std::min(std::max(tx1, tx2), std::max(ty1, ty2)), std::max(tz1, tz2));
  if (!(tmax >= tmin) || tmin < 0 || tmin > maxDistance) return -1;  // NaN-safe: a miss
  return tmin;
}

// Distance along the ray to where it enters the shape, or -1 (missed, too far, starts inside).
float rayEntry(const WorldShape& s, Vec3 origin, Vec3 dir, Vec3 invDir, float maxDistance);

// The ray as the world takes it: a unit direction (false for a zero one), its inverse and the
// bounds of the segment it sweeps.
struct Ray {
  Vec3 origin, dir, invDir;
  float maxDistance = 0;
  Collider::Bounds seg;
};
inline bool makeRay(Vec3 origin, Vec3 direction, float maxDistance, Ray& r) {
  float len2 = direction.sqrLength();
  if (len2 == 0) return false;
  r.origin = origin;
  r.dir = std::fabs(len2 - 1.f) < 1e-6f ? direction : direction / std::sqrt(len2);
  r.maxDistance = maxDistance;
  Vec3 end = origin + r.dir * maxDistance;
  // Infinite components are fine: the slab test then keeps or rejects that axis whole. The
  // three divisions at once (each correctly rounded, as 1.f / x).
  alignas(16) float inv[4];
  simd::store(inv, simd::splat(1.f) / simd::set(r.dir.x, r.dir.y, r.dir.z, 1.f));
  r.invDir = {inv[0], inv[1], inv[2]};
  r.seg = {{std::min(origin.x, end.x), std::min(origin.y, end.y), std::min(origin.z, end.z)},
           {std::max(origin.x, end.x), std::max(origin.y, end.y), std::max(origin.z, end.z)}};
  return true;
}

// A ray straight along x: dir.y and dir.z are +0 (1 / them +inf), and the origin and 1 / dir.x
// are finite (a direction too long to square has none). The
// grids test these on x alone (see Cells::raysAlongX).
inline bool alongX(const Ray& r) {
  uint32_t yz[2];
  std::memcpy(&yz[0], &r.dir.y, sizeof(float));
  std::memcpy(&yz[1], &r.dir.z, sizeof(float));
  const float inf = std::numeric_limits<float>::infinity();
  return (yz[0] | yz[1]) == 0 && std::fabs(r.invDir.x) < inf && std::fabs(r.origin.x) < inf &&
         std::fabs(r.origin.y) < inf && std::fabs(r.origin.z) < inf;
}

}  // namespace pc::shapes
