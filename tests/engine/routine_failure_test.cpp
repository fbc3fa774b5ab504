/*
 * Lets exceptions leave a coroutine body and checks that the engine ends that routine alone. Both
 * tests turn on log capture, run one frame, then start their routines, so the failure is read back
 * from the captured text. Counters on the behaviour tell how far each body got, and in the first
 * test a second engine running the same ticking routine supplies the count to compare with.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"

namespace {

struct Thrower : pc::Behaviour {
  int updates = 0;
  int steps = 0;
  int innerSteps = 0;
  pc::Routine failsOnSecondFrame() {
    ++steps;
    co_await pc::nextFrame();
    ++steps;
    throw std::runtime_error("profile write failed");
  }
  pc::Routine failingChild() {
    co_await pc::nextFrame();
    throw 42;  // not even an exception type
  }
  pc::Routine awaitsFailingChild() {
    // The child's exception comes out of this await. The line after it shares innerSteps with
    // ticks, so going on would put that count one above the control engine's.
    co_await failingChild();
    ++innerSteps;  // never reached: the chain stops with its child
  }
  pc::Routine ticks() {
    for (;;) {
      ++innerSteps;
      co_await pc::nextFrame();
    }
  }
  void update() override { ++updates; }
  std::string typeName() const override { return "Thrower"; }
};

TEST(RoutineFailureTest, AThrowingRoutineIsStoppedAndLoggedAndTheFrameGoesOn) {
  pc::Engine e;
  e.log().setCapture(true);
  auto* t = e.createObject("t")->addComponent<Thrower>();
  e.frame(1.f / 60);
  t->startCoroutine("failsOnSecondFrame", t->failsOnSecondFrame());
  t->startCoroutine("awaitsFailingChild", t->awaitsFailingChild());
  t->startCoroutine("ticks", t->ticks());
  // The same ticking routine in an engine where nothing throws.
  pc::Engine quiet;
  auto* control = quiet.createObject("c")->addComponent<Thrower>();
  quiet.frame(1.f / 60);
  control->startCoroutine("ticks", control->ticks());
  for (int i = 0; i < 5; ++i) {
    EXPECT_NO_THROW(e.frame(1.f / 60));
    quiet.frame(1.f / 60);
  }
  EXPECT_EQ(t->steps, 2);  // it ran up to the throw, and never again
  // One frame before the routines start plus five in the loop.
  EXPECT_EQ(t->updates, 6);
  EXPECT_EQ(t->innerSteps, control->innerSteps) << "the other routines keep running";
  EXPECT_GE(control->innerSteps, 5);
  EXPECT_TRUE(e.log().contains("routine 'failsOnSecondFrame' of Thrower stopped: profile write failed"));
  EXPECT_TRUE(e.log().contains("routine 'awaitsFailingChild' of Thrower stopped: an unknown exception"));
}

TEST(RoutineFailureTest, ARoutineThatThrowsBeforeItsFirstWaitDoesNotEscapeTheStart) {
  struct Early : pc::Behaviour {
    pc::Routine boom() {
      throw std::logic_error("at once");
      // Makes the body a coroutine; without it boom would be a plain function that throws while
      // the argument is being built.
      co_return;
    }
  };
  pc::Engine e;
  e.log().setCapture(true);
  auto* b = e.createObject("b")->addComponent<Early>();
  e.frame(1.f / 60);
  EXPECT_NO_THROW(b->startCoroutine("boom", b->boom()));
  EXPECT_NO_THROW(e.frame(1.f / 60));
  EXPECT_TRUE(e.log().contains("stopped: at once"));
}

}  // namespace
