#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "engine/math.h"

namespace {

void expectNear(pc::Vec3 a, pc::Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerAnglesRoundTrip) {
  for (pc::Vec3 e : {pc::Vec3{0, 90, 0}, pc::Vec3{30, 45, 10}, pc::Vec3{0, 180, 90}, pc::Vec3{270, 0, 0}})
    expectNear(pc::Quat::euler(e).eulerAngles(), e);
}

TEST(MathTest, RotationsTurnTheWayTheWorldAxesSay) {
  // Turning 90 degrees about up takes forward (+z) to right (+x).
  expectNear(pc::Quat::euler(0, 90, 0) * pc::Vec3::forward(), pc::Vec3::right());
  expectNear(pc::Quat::lookRotation({0, 0, -1}) * pc::Vec3::forward(), {0, 0, -1});
  expectNear(pc::Quat::lookRotation({1, 1, 0}) * pc::Vec3::forward(), pc::Vec3{1, 1, 0}.normalized());
  pc::Quat half = pc::slerp(pc::Quat::identity(), pc::Quat::euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(pc::angle(pc::Quat::identity(), half), 45.f, 1e-2f);
}

TEST(MathTest, MoveTowardsNeverOvershoots) {
  expectNear(pc::moveTowards(pc::Vec3{0, 0, 0}, {0, 0, -1}, 0.3f), {0, 0, -0.3f});
  expectNear(pc::moveTowards(pc::Vec3{0, 0, 0}, {0, 0, -1}, 5.f), {0, 0, -1});
  EXPECT_EQ(pc::moveTowards(1.f, 2.f, 0.25f), 1.25f);
}

// moveTowards as its plain sums would have it, for any way.
pc::Vec3 moveTowardsByTheSums(pc::Vec3 cur, pc::Vec3 target, float maxDelta) {
  pc::Vec3 d = target - cur;
  float len = d.length();
  if (len <= maxDelta || len == 0.f) return target;
  return cur + d / len * maxDelta;
}

// Ways along each axis (and near one), from and to signed zeros, tiny and huge gaps, steps of
// every sign and size: the same bits as the plain sums.
TEST(MathTest, MoveTowardsAlongAnAxisIsThePlainSumsBitForBit) {
  std::mt19937 rng(7);
  const float values[] = {0.f, -0.f, 1.f, -1.f, 0.5f, -3.25f, 1e-30f, -1e-21f, 1e-18f, 3e19f, -2e19f, 1e6f, 123.456f,
                          std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity()};
  const float steps[] = {0.f, -0.f, 0.1f, 0.75f, 2.f, -0.5f, 1e-30f, 1e30f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  std::uniform_int_distribution<size_t> pick(0, std::size(values) - 1);
  std::uniform_real_distribution<float> any(-50.f, 50.f);
  // Bit for bit, any NaN standing for every NaN (which of them an operation gives is up to the
  // compiler's order of operands).
  auto bits = [](pc::Vec3 v) {
    float f[3] = {v.x, v.y, v.z};
    std::array<uint32_t, 3> b{};
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(f[i])) f[i] = std::numeric_limits<float>::quiet_NaN();
      std::memcpy(&b[static_cast<size_t>(i)], &f[i], 4);
    }
    return b;
  };
  for (int n = 0; n < 20000; ++n) {
    const int axis = n % 3;
    pc::Vec3 cur{values[pick(rng)], values[pick(rng)], values[pick(rng)]};
    if (n % 5 == 0) cur = {any(rng), any(rng), any(rng)};
    pc::Vec3 target = cur;
    float* along = axis == 0 ? &target.x : axis == 1 ? &target.y : &target.z;
    *along = n % 7 == 0 ? values[pick(rng)] : *along + values[pick(rng)] + any(rng) * (n % 2);
    if (n % 11 == 0) (axis == 0 ? target.y : target.x) = -(axis == 0 ? target.y : target.x);  // a -0 for a +0
    if (n % 13 == 0) (axis == 2 ? target.x : target.z) += 1e-3f;  // off the axis
    for (float step : steps) {
      const pc::Vec3 got = pc::moveTowards(cur, target, step), want = moveTowardsByTheSums(cur, target, step);
      EXPECT_EQ(bits(got), bits(want)) << "from (" << cur.x << ", " << cur.y << ", " << cur.z << ") to (" << target.x
                                       << ", " << target.y << ", " << target.z << ") by " << step;
    }
  }
}

}  // namespace
