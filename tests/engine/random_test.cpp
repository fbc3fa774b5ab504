/*
 * Pins the random generator: a fixed sequence for one seed, and draws that stay in range and reach
 * its ends. The fixed seeds make each run draw the same values.
 */
#include <gtest/gtest.h>

#include "engine/random.h"

namespace {

TEST(RandomTest, SeedGivesThePinnedSequence) {
  pc::Random r(12345);
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(r.range(0, 99));
  // Pinned: every client and every toolchain must draw these.
  EXPECT_EQ(got, (std::vector<int>{72, 27, 31, 52, 83, 76}));
  pc::Random again(12345);
  for (int v : got) EXPECT_EQ(again.range(0, 99), v);
}

TEST(RandomTest, BothEndsOfARangeAreReachable) {
  pc::Random r(7);
  bool lo = false, hi = false, out = false;
  for (int i = 0; i < 5000; ++i) {
    int v = r.range(92, 98);
    lo |= v == 92;
    hi |= v == 98;
    out |= v < 92 || v > 98;
  }
  EXPECT_TRUE(lo && hi);
  EXPECT_FALSE(out);
  EXPECT_EQ(r.range(5, 5), 5);
  // Bounds in the wrong order must still give a value between them.
  int swapped = r.range(3, 1);
  EXPECT_TRUE(swapped >= 1 && swapped <= 3);
}

TEST(RandomTest, RealDrawIncludesBothEnds) {
  pc::Random r(1);
  float mn = 1, mx = 0;
  // Two million even draws should come within about 5e-7 of each end, well inside the 1e-5 asked
  // for.
  for (int i = 0; i < 2000000; ++i) {
    float v = r.value();
    mn = std::min(mn, v);
    mx = std::max(mx, v);
  }
  EXPECT_GE(mn, 0.f);
  EXPECT_LE(mx, 1.f);
  EXPECT_LT(mn, 1e-5f);
  EXPECT_GT(mx, 1.f - 1e-5f);
  EXPECT_EQ(r.range(2.f, 2.f), 2.f);
}

}  // namespace
