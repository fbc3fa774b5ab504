// LoginBackoff on a clock the test moves.

#include "backend/login_backoff.h"

#include <gtest/gtest.h>

namespace backend {
namespace {

using Clock = LoginBackoff::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(LoginBackoff, WaitsDoubleAfterTheFreeFailuresAndEndOnTime) {
  LoginBackoff b(3, 1.0, 8.0);
  Clock::time_point t{};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.wait("hen", t), 0) << i;
    b.failed("hen", t);
  }
  EXPECT_EQ(b.wait("hen", t), 0) << "the free failures cost nothing";
  // Failure number 4, 5, 6 … waits 1, 2, 4, 8, 8 seconds.
  for (double expected : {1.0, 2.0, 4.0, 8.0, 8.0}) {
    b.failed("hen", t);
    EXPECT_DOUBLE_EQ(b.wait("hen", t), expected);
    EXPECT_GT(b.wait("hen", t + milliseconds(static_cast<int>(expected * 1000) - 1)), 0);
    t += milliseconds(static_cast<int>(expected * 1000));
    EXPECT_EQ(b.wait("hen", t), 0) << "the wait of " << expected << " s is over";
  }
  EXPECT_EQ(b.wait("rooster", t), 0) << "other accounts are not held";
  EXPECT_EQ(b.waiting(t), 0u);
}

TEST(LoginBackoff, SuccessAndAQuietSpellForgiveFailures) {
  LoginBackoff b(1, 1.0, 4.0);
  Clock::time_point t{};
  b.failed("hen", t);
  b.failed("hen", t);
  EXPECT_GT(b.wait("hen", t), 0);
  EXPECT_EQ(b.waiting(t), 1u);
  b.succeeded("hen");
  EXPECT_EQ(b.wait("hen", t), 0);
  b.failed("hen", t);
  EXPECT_EQ(b.wait("hen", t), 0) << "the count started over";
  b.failed("hen", t);
  EXPECT_DOUBLE_EQ(b.wait("hen", t), 1.0);
  // Twice the longest wait without a failure: the next failure is a first one again.
  t += seconds(9);
  b.failed("hen", t);
  EXPECT_EQ(b.wait("hen", t), 0);
}

TEST(LoginBackoff, AFullTableDropsSettledAccountsAndNeverGrows) {
  LoginBackoff b(0, 10.0, 10.0, 4);
  Clock::time_point t{};
  for (int i = 0; i < 4; ++i) b.failed("held" + std::to_string(i), t);
  EXPECT_EQ(b.waiting(t), 4u);
  // Every slot holds a waiting account: a newcomer goes untracked, the others keep waiting.
  b.failed("new", t);
  EXPECT_EQ(b.wait("new", t), 0);
  EXPECT_EQ(b.waiting(t), 4u);
  t += seconds(11);
  b.failed("new", t);
  EXPECT_GT(b.wait("new", t), 0) << "settled accounts made room";
}

TEST(LoginBackoff, NegativeFreeFailuresTurnItOff) {
  LoginBackoff b(-1, 1.0, 1.0);
  for (int i = 0; i < 100; ++i) b.failed("hen", Clock::time_point{});
  EXPECT_EQ(b.wait("hen", Clock::time_point{}), 0);
}

}  // namespace
}  // namespace backend
