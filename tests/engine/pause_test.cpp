// The game held still under a full-screen view: time, steps, routines, calls by name and
// sounds wait; behaviours that run while paused keep their frame.
#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/engine.h"

namespace {

struct Counter : pc::Behaviour {
  int updates = 0, lates = 0, fixed = 0, calls = 0, routineFrames = 0;
  void awake() override {
    // Registered in awake() so that the name is known by the time start() schedules calls to it.
    registerMethod("tick", [this] { ++calls; });
  }
  void start() override {
    // First call after 0.1 s, then every 0.1 s of game time: about ten calls in each unpaused
    // second.
    invokeRepeating("tick", 0.1f, 0.1f);
    startCoroutine("frames", frames());
  }
  void update() override { ++updates; }
  void lateUpdate() override { ++lates; }
  void fixedUpdate() override { ++fixed; }
  pc::Routine frames() {
    for (;;) {
      ++routineFrames;
      co_await pc::waitForEndOfFrame();
    }
  }
};

struct PauseTest : ::testing::Test {
  pc::Engine e;
  Counter* game = nullptr;
  Counter* overlay = nullptr;
  void SetUp() override {
    game = e.createObject("game")->addComponent<Counter>();
    overlay = e.createObject("overlay")->addComponent<Counter>();
    // Keeps update() going during a pause, but not the calls by name, which follow game time.
    overlay->runsWhilePaused = true;
    run(1.f);
  }
  void run(float seconds) {
    // Whole frames of 1/60 s: run(2.f) makes 120 of them, the number the paused overlay's updates
    // must grow by.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) e.frame(1 / 60.f);
  }
  auto snapshot(const Counter& c) { return std::make_tuple(c.updates, c.lates, c.fixed, c.calls, c.routineFrames); }
};

TEST_F(PauseTest, NothingOfTheGameRunsWhilePausedAndEverythingGoesOnAfter) {
  auto* audio = dynamic_cast<pc::RecordingAudio*>(e.audio());
  ASSERT_NE(audio, nullptr);
  const double t0 = e.time().time();
  const auto before = snapshot(*game);
  const int overlayUpdates = overlay->updates, overlayCalls = overlay->calls;
  e.pauseGame();
  EXPECT_TRUE(audio->paused());
  run(2.f);
  // Compared exactly, because paused frames must add nothing at all to the time.
  EXPECT_EQ(e.time().time(), t0);
  EXPECT_EQ(snapshot(*game), before) << "no update, step, call by name or routine of the game";
  EXPECT_EQ(overlay->updates, overlayUpdates + 120) << "the paused view keeps its frame";
  EXPECT_EQ(overlay->calls, overlayCalls) << "its calls by name wait with the game";
  e.resumeGame();
  EXPECT_FALSE(audio->paused());
  run(1.f);
  EXPECT_NEAR(e.time().time(), t0 + 1.0, 0.02);
  // One second holds about 50 steps of 0.02 s, 10 calls and 60 routine frames; the bounds of 45, 8
  // and 55 leave room for rounding at the edges.
  EXPECT_GT(game->fixed, std::get<2>(before) + 45);
  EXPECT_GT(game->calls, std::get<3>(before) + 8);
  EXPECT_GT(game->routineFrames, std::get<4>(before) + 55);
}

TEST_F(PauseTest, PausesNestAndAnUnmatchedResumeIsHarmless) {
  // Must not be carried over as a debt: if it were counted as -1, the two pauses and one resume
  // below would come to 0 and the game would run.
  e.resumeGame();  // nothing to resume
  EXPECT_FALSE(e.gamePaused());
  e.pauseGame();
  e.pauseGame();
  e.resumeGame();
  EXPECT_TRUE(e.gamePaused()) << "one view still holds the game";
  const double t0 = e.time().time();
  run(0.5f);
  EXPECT_EQ(e.time().time(), t0);
  e.resumeGame();
  EXPECT_FALSE(e.gamePaused());
  run(0.5f);
  EXPECT_GT(e.time().time(), t0);
}

}  // namespace
