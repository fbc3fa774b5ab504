#pragma once
// Column-major 4x4 matrices for the renderer (GL layout).
#include <cmath>

#include "engine/math.h"

namespace render {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col * 4 + row]

  static Mat4 identity() { return {}; }
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  pc::Vec3 transformPoint(pc::Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  pc::Vec3 transformDir(pc::Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z, at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z,
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z};
  }
  // Clip-space position (x, y, z, w) of a world point.
  void project(pc::Vec3 p, float out[4]) const {
    for (int r = 0; r < 4; ++r) out[r] = at(r, 0) * p.x + at(r, 1) * p.y + at(r, 2) * p.z + at(r, 3);
  }
  pc::Vec3 translation() const { return {m[12], m[13], m[14]}; }

  // Translation, rotation, scale.
  static Mat4 trs(pc::Vec3 t, pc::Quat q, pc::Vec3 s) {
    Mat4 r;
    pc::Vec3 x = q * pc::Vec3{1, 0, 0}, y = q * pc::Vec3{0, 1, 0}, z = q * pc::Vec3{0, 0, 1};
    r.m[0] = x.x * s.x, r.m[1] = x.y * s.x, r.m[2] = x.z * s.x, r.m[3] = 0;
    r.m[4] = y.x * s.y, r.m[5] = y.y * s.y, r.m[6] = y.z * s.y, r.m[7] = 0;
    r.m[8] = z.x * s.z, r.m[9] = z.y * s.z, r.m[10] = z.z * s.z, r.m[11] = 0;
    r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z, r.m[15] = 1;
    return r;
  }
  // A GL perspective projection (right-handed view space looking down -z).
  static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    Mat4 r;
    float f = 1.f / std::tan(fovYDegrees * pc::kDeg2Rad * 0.5f);
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farZ + nearZ) / (nearZ - farZ);
    r.m[11] = -1;
    r.m[14] = 2 * farZ * nearZ / (nearZ - farZ);
    r.m[15] = 0;
    return r;
  }
  static Mat4 ortho(float l, float r, float b, float t, float n, float f) {
    Mat4 o;
    o.m[0] = 2 / (r - l);
    o.m[5] = 2 / (t - b);
    o.m[10] = -2 / (f - n);
    o.m[12] = -(r + l) / (r - l);
    o.m[13] = -(t + b) / (t - b);
    o.m[14] = -(f + n) / (f - n);
    return o;
  }
  // The view of a camera at `eye` with the scene's conventions: +z forward, +x right, +y up.
  // The scene is left-handed, so the view flips z into GL's right-handed space.
  static Mat4 view(pc::Vec3 eye, pc::Vec3 right, pc::Vec3 up, pc::Vec3 forward) {
    Mat4 v;
    v.at(0, 0) = right.x, v.at(0, 1) = right.y, v.at(0, 2) = right.z, v.at(0, 3) = -pc::dot(right, eye);
    v.at(1, 0) = up.x, v.at(1, 1) = up.y, v.at(1, 2) = up.z, v.at(1, 3) = -pc::dot(up, eye);
    v.at(2, 0) = -forward.x, v.at(2, 1) = -forward.y, v.at(2, 2) = -forward.z, v.at(2, 3) = pc::dot(forward, eye);
    return v;
  }
};

// The six planes of a view-projection's frustum; a sphere test says what can be skipped.
struct Frustum {
  float planes[6][4];
  explicit Frustum(const Mat4& vp) {
    for (int i = 0; i < 3; ++i)
      for (int s = 0; s < 2; ++s) {
        float* p = planes[i * 2 + s];
        float sign = s == 0 ? 1.f : -1.f;
        for (int c = 0; c < 4; ++c) p[c] = vp.at(3, c) + sign * vp.at(i, c);
        float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int c = 0; c < 4; ++c) p[c] /= len;
      }
  }
  bool sphereVisible(pc::Vec3 c, float radius) const {
    for (auto& p : planes)
      if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    return true;
  }
};

}  // namespace render
