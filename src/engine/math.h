/*
 * Provides small value types for positions, rotations and colours, with the short operations
 * inline. Angles are passed in degrees and become radians just before the trigonometry. Rotations
 * are built with angleAxis, euler or lookRotation, combined by multiplication and applied to
 * vectors with the Vec3 product. That product and inverse() rely on unit length, so long chains of
 * products need normalized().
 */
#pragma once
// Vector maths of the scene: vectors, quaternions (degrees at the API), colours.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pc {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
// The clamp keeps the result between the ends: lerp(2, 4, 1.5) gives 4.
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float moveTowards(float cur, float target, float maxDelta) {
  // Returns the target itself on the last step, so a caller can test arrival with ==. From 0 to 10
  // by 3 the values are 3, 6, 9, 10.
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + (target > cur ? maxDelta : -maxDelta);
}

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // Exact comparison without tolerance: 0 equals -0, and a NaN makes the vectors unequal.
  bool operator==(const Vec3&) const = default;

  float length() const { return std::sqrt(x * x + y * y + z * z); }
  float sqrLength() const { return x * x + y * y + z * z; }
  // A length of 1e-5 or less gives the zero vector instead of a division by almost nothing.
  // lookRotation tests for that zero.
  Vec3 normalized() const {
    float l = length();
    return l > 1e-5f ? *this / l : Vec3{};
  }
  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 down() { return {0, -1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 back() { return {0, 0, -1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 left() { return {-1, 0, 0}; }
};
inline Vec3 operator*(float s, Vec3 v) { return v * s; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of operands sets the sign: cross(up, forward) is right, and cross(forward, up) is
// left.
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
// Multiplies component by component, which is how scales are applied and combined.
inline Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
  t = clamp01(t);
  return a + (b - a) * t;
}
// Moves `cur` toward `target` by at most `maxDelta`, never overshooting.
#if defined(__GNUC__) || defined(__clang__)
#define PC_MATH_INLINE inline __attribute__((always_inline))
#else
#define PC_MATH_INLINE inline
#endif
PC_MATH_INLINE Vec3 moveTowards(Vec3 cur, Vec3 target, float maxDelta) {
  Vec3 d = target - cur;
  // A way along one axis (the other two differences ±0) with a finite step: the sums below as
  // they come out there, without the square root and the divisions. The length is |a| (the
  // square root of a rounded square a * a that is a normal float is |a| again, as a walk over
  // every float shows), a / |a| is ±1 and ±0 / |a| is that zero.
  if (std::isfinite(maxDelta)) {
    // Finds the one axis that differs, or -1 when several do. If nothing differs, axis 0 is
    // chosen, its square fails the range test below, and the general path returns the target.
    const int axis = d.y == 0 && d.z == 0 ? 0 : d.x == 0 && d.y == 0 ? 2 : d.x == 0 && d.z == 0 ? 1 : -1;
    if (axis >= 0) {
      const float a = axis == 0 ? d.x : axis == 1 ? d.y : d.z, sq = a * a;
      // Outside this range the square has underflowed or overflowed and its root is no longer |a|,
      // so the general path must decide.
      if (sq >= std::numeric_limits<float>::min() && sq <= std::numeric_limits<float>::max()) {
        if (std::abs(a) <= maxDelta) return target;
        // On the two idle axes this adds a signed zero, as the full formula would, so even the
        // sign of a zero coordinate agrees. The moving axis is overwritten next.
        Vec3 out{cur.x + d.x * maxDelta, cur.y + d.y * maxDelta, cur.z + d.z * maxDelta};
        const float along = (axis == 0 ? cur.x : axis == 1 ? cur.y : cur.z) + (a > 0 ? maxDelta : -maxDelta);
        (axis == 0 ? out.x : axis == 1 ? out.y : out.z) = along;
        return out;
      }
    }
  }
  float len = d.length();
  // The zero test matters when maxDelta is negative: the first test then fails even at the target,
  // and the division would be by zero.
  if (len <= maxDelta || len == 0.f) return target;
  return cur + d / len * maxDelta;
}

// A default quaternion is the identity, with w = 1. The vector part carries the axis times the
// sine of half the angle, and w the cosine.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {}; }
  static Quat angleAxis(float degrees, Vec3 axis) {
    Vec3 a = axis.normalized();
    // Quaternions hold half the angle: 90 degrees about up gives y and w of about 0.7071.
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Rotation applied z, then x, then y (the usual game-engine euler order), in degrees.
  static Quat euler(float ex, float ey, float ez) {
    // The rightmost factor turns first, so z is written last.
    return angleAxis(ey, Vec3::up()) * angleAxis(ex, Vec3::right()) * angleAxis(ez, Vec3::forward());
  }
  static Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }
  // Rotation whose forward (+z) looks along `fwd`, keeping `up` upward.
  static Quat lookRotation(Vec3 fwd, Vec3 up = Vec3::up());
  // The product a * b turns by b first and then by a; swapping the operands generally gives
  // another rotation.
  Quat operator*(Quat q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Gives the same result as q * v * inverse(q) for a unit quaternion, using two cross products.
  // For 90 degrees about up, forward (0, 0, 1) gains (1, 0, 0) from t * w and (0, 0, -1) from the
  // last term, and becomes right (1, 0, 0).
  Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.f;
    return v + t * w + cross(u, t);
  }
  // This is the conjugate, which equals the inverse only at unit length.
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    return l > 0 ? Quat{x / l, y / l, z / l, w / l} : Quat{};
  }
  // Euler angles in degrees, each in [0, 360).
  Vec3 eulerAngles() const;
  // Compares components, so q and -q differ here although they are the same rotation; angle gives
  // 0 for such a pair.
  bool operator==(const Quat&) const = default;
};
Quat slerp(Quat a, Quat b, float t);
float angle(Quat a, Quat b);
Quat rotateTowards(Quat from, Quat to, float maxDegrees);

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // Reads red from the highest of the three low bytes: 0xFF8000 gives r = 1, g = 128 / 255 and b =
  // 0. Bits above the low 24 are ignored, and alpha comes from its own argument.
  static Color hex(uint32_t rgb, float a = 1.f) {
    return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a};
  }
  bool operator==(const Color&) const = default;
};
inline Color lerp(Color a, Color b, float t) {
  t = clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace pc
