#include <gtest/gtest.h>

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

}  // namespace
