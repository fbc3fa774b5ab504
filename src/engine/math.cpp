/*
 * Holds the longer quaternion routines: building a rotation from a view direction, reading it back
 * as Euler angles, and blending two rotations. rotateTowards measures the gap with angle and turns
 * it into a fraction for slerp; both treat q and -q as the same rotation.
 */
#include "engine/math.h"

namespace pc {

Quat Quat::lookRotation(Vec3 fwd, Vec3 up) {
  Vec3 f = fwd.normalized();
  if (f.sqrLength() == 0.f) return {};
  Vec3 r = cross(up, f);
  if (r.sqrLength() < 1e-8f) r = cross(Vec3::forward(), f);  // looking straight up or down
  r = r.normalized();
  Vec3 u = cross(f, r);
  // Rotation matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // Each branch divides by a component that is not small, which keeps s well away from zero.
  // Identity has trace 3, so s = 4 and w = 1.
  if (tr > 0) {
    float s = std::sqrt(tr + 1.f) * 2.f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): q = Ry * Rx * Rz. From the rotation matrix: m12 = -sin(x),
  // m02 = sin(y)cos(x), m22 = cos(y)cos(x), m10 = cos(x)sin(z), m11 = cos(x)cos(z).
  float sx = 2.f * (w * x - y * z);
  float m02 = 2.f * (x * z + w * y), m22 = 1.f - 2.f * (x * x + y * y);
  float cx = std::sqrt(m02 * m02 + m22 * m22);
  float ex = std::atan2(sx, cx);
  float ey, ez;
  if (cx > 1e-4f) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z));
  } else {
    // Looking straight up or down, y and z turn about the same line, so y takes the whole turn and
    // z is 0.
    ey = std::atan2(-2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z));
    ez = 0;
  }
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.f);
    if (deg < 0) deg += 360.f;
    // Rounding noise such as -0.0001 wraps to 359.9999 and is reported as 0.
    if (deg >= 359.9995f) deg = 0.f;
    return deg;
  };
  return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

Quat slerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // Negating b keeps its rotation but makes the blend take the shorter arc.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(th) is close to zero, so a normalized linear blend replaces the
  // division.
  if (d > 0.9995f) {
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float angle(Quat a, Quat b) {
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // Rounding can push the dot product above 1, where acos gives NaN.
  d = std::min(d, 1.f);
  return 2.f * std::acos(d) * kRad2Deg;
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
  float a = angle(from, to);
  if (a == 0.f) return to;
  // With 90 degrees to go and a step of 30, t is 1/3; the cap prevents overshoot.
  return slerp(from, to, std::min(1.f, maxDegrees / a));
}

}  // namespace pc
