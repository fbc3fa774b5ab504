/*
 * Records what coroutines do as strings in the behaviour's log and compares their order with the
 * "late" that lateUpdate adds. The fixture runs one frame first and clears the log, so tests begin
 * with a started behaviour at frame count 1. From there a test starts a routine, drives whole
 * frames and reads the log, or asks the engine how many routines are left.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

struct Runner : pc::Behaviour {
  std::vector<std::string> log;
  pc::Routine seconds(float s) {
    log.push_back("begin");
    co_await pc::waitForSeconds(s);
    log.push_back("after " + std::to_string(engine().time().frameCount()));
  }
  pc::Routine frames(int n) {
    for (int i = 0; i < n; ++i) {
      log.push_back("frame " + std::to_string(engine().time().frameCount()));
      co_await pc::nextFrame();
    }
  }
  pc::Routine physics(int n) {
    for (int i = 0; i < n; ++i) {
      co_await pc::waitForFixedUpdate();
      log.push_back("step " + std::to_string(engine().time().fixedStepCount()));
    }
  }
  pc::Routine endOfFrame() {
    co_await pc::waitForEndOfFrame();
    log.push_back("eof");
  }
  pc::Routine child() {
    log.push_back("child in");
    co_await pc::nextFrame();
    log.push_back("child out");
  }
  pc::Routine parent() {
    log.push_back("parent in");
    // The child's wait holds up the parent too. When the child ends, the parent goes on within the
    // same resume, so no "late" falls between "child out" and "parent out".
    co_await child();
    log.push_back("parent out");
  }
  void lateUpdate() override { log.push_back("late"); }
};

struct RoutineTest : ::testing::Test {
  pc::Engine e;
  Runner* r = nullptr;
  void SetUp() override {
    r = e.createObject("r")->addComponent<Runner>();
    e.frame(1.0f / 60.0f);  // started
    r->log.clear();
  }
  void run(int frames, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) e.frame(dt);
  }
};

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWait) {
  r->startCoroutine(r->frames(3));
  EXPECT_EQ(r->log, (std::vector<std::string>{"frame 1"}));
  // The routine began its wait between frames, at count 1, and the first frame run here still has
  // that number, so it adds just "late". "frame 2" and "frame 3" come in the second and third.
  run(3);
  EXPECT_EQ(r->log, (std::vector<std::string>{"frame 1", "late", "frame 2", "late", "frame 3", "late"}));
}

TEST_F(RoutineTest, WaitForSecondsUsesGameTime) {
  r->startCoroutine(r->seconds(0.5f));
  // 29 frames make about 0.483 s, short of the wait; two more make about 0.517 s, leaving room for
  // rounding around frame 30.
  run(29);
  EXPECT_EQ(r->log.back(), "late");
  EXPECT_EQ(r->log.front(), "begin");
  run(2);
  bool done = false;
  for (auto& s : r->log) done = done || s.rfind("after", 0) == 0;
  EXPECT_TRUE(done);
}

TEST_F(RoutineTest, FixedUpdateWaitsResumeAfterEachPhysicsStep) {
  r->startCoroutine(r->physics(3));
  e.frame(0.05f);  // with the earlier frame's remainder: three steps
  std::vector<std::string> steps;
  for (auto& s : r->log)
    if (s.rfind("step", 0) == 0) steps.push_back(s);
  EXPECT_EQ(steps, (std::vector<std::string>{"step 0", "step 1", "step 2"}));
}

TEST_F(RoutineTest, EndOfFrameComesAfterLateUpdate) {
  r->startCoroutine(r->endOfFrame());
  run(1);
  EXPECT_EQ(r->log, (std::vector<std::string>{"late", "eof"}));
}

TEST_F(RoutineTest, StoppedByNameAndByDeactivation) {
  r->startCoroutine("counting", r->frames(100));
  run(2);
  r->stopCoroutine("counting");
  size_t n = r->log.size();
  run(3);
  for (size_t i = n; i < r->log.size(); ++i) EXPECT_EQ(r->log[i], "late");
  r->startCoroutine(r->frames(100));
  // Deactivation drops the routine and activation does not bring it back. The log is cleared
  // afterwards because starting the routine already wrote an entry.
  r->gameObject()->setActive(false);
  r->gameObject()->setActive(true);
  r->log.clear();
  run(3);
  EXPECT_EQ(r->log, (std::vector<std::string>{"late", "late", "late"}));
}

TEST_F(RoutineTest, AwaitedRoutineRunsInPlaceOfItsParent) {
  r->startCoroutine(r->parent());
  run(2);
  EXPECT_EQ(r->log, (std::vector<std::string>{"parent in", "child in", "late", "child out", "parent out", "late"}));
}

TEST_F(RoutineTest, RoutinesEndWithTheirObject) {
  r->startCoroutine(r->frames(100));
  e.destroy(r->gameObject());
  run(3);
  EXPECT_EQ(e.routineCount(), 0u);
}

}  // namespace
