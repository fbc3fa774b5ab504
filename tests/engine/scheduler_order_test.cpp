// Calls by name and routines that fall due at the same moment run in the order they were
// scheduled or started, whichever behaviour owns them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

std::vector<std::string>* gLog = nullptr;

struct Named : pc::Behaviour {
  std::string tag;
  void awake() override {
    for (const char* m : {"a", "b", "c"}) registerMethod(m, [this, m] { gLog->push_back(tag + "." + m); });
  }
  pc::Routine waitThenLog(float seconds, std::string what) {
    co_await pc::waitForSeconds(seconds);
    gLog->push_back(tag + "." + what);
  }
  pc::Routine stepThenLog(std::string what) {
    co_await pc::waitForFixedUpdate();
    gLog->push_back(tag + "." + what);
  }
  pc::Routine frameThenLog(std::string what) {
    co_await pc::nextFrame();
    gLog->push_back(tag + "." + what);
  }
  pc::Routine endThenLog(std::string what) {
    co_await pc::waitForEndOfFrame();
    gLog->push_back(tag + "." + what);
  }
};

struct SchedulerOrderTest : ::testing::Test {
  pc::Engine e;
  std::vector<std::string> log;
  Named* x = nullptr;
  Named* y = nullptr;
  void SetUp() override {
    gLog = &log;
    x = make("x");
    y = make("y");
  }
  void TearDown() override { gLog = nullptr; }
  Named* make(const std::string& tag) {
    auto* n = e.createObject(tag)->addComponent<Named>();
    n->tag = tag;
    return n;
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) e.frame(1.0f / 60.0f);
  }
  using Log = std::vector<std::string>;
};

TEST_F(SchedulerOrderTest, CallsDueTogetherRunInSchedulingOrder) {
  y->invoke("b", 0.25f);
  x->invoke("c", 0.25f);
  y->invoke("a", 0.25f);
  x->invoke("a", 0.25f);
  run(20);
  EXPECT_EQ(log, (Log{"y.b", "x.c", "y.a", "x.a"}));
}

TEST_F(SchedulerOrderTest, EarlierDueTimeGoesFirstWithinOneFrame) {
  // All three fall due in the same frame; the one due first runs first, ties by scheduling.
  run(1);  // the first frame does not advance time
  x->invoke("a", 0.30f);
  y->invoke("b", 0.29f);
  x->invoke("c", 0.29f);
  e.frame(0.31f);  // one frame covers every due time
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log, (Log{"y.b", "x.c", "x.a"}));
}

TEST_F(SchedulerOrderTest, RepeatingCallsKeepTheirOrderEveryTime) {
  y->invokeRepeating("a", 0.1f, 0.5f);
  x->invokeRepeating("b", 0.1f, 0.5f);
  run(60 * 1 + 10);  // 0.1, 0.6, 1.1
  EXPECT_EQ(log, (Log{"y.a", "x.b", "y.a", "x.b", "y.a", "x.b"}));
}

TEST_F(SchedulerOrderTest, RoutinesDueTogetherResumeInStartOrder) {
  struct Case {
    const char* name;
    int kind;  // 0 seconds, 1 fixed step, 2 next frame, 3 end of frame
  };
  for (Case c : {Case{"seconds", 0}, Case{"fixed step", 1}, Case{"next frame", 2}, Case{"end of frame", 3}}) {
    SCOPED_TRACE(c.name);
    log.clear();
    auto start = [&](Named* n, const std::string& what) {
      switch (c.kind) {
        case 0: n->startCoroutine(n->waitThenLog(0.2f, what)); break;
        case 1: n->startCoroutine(n->stepThenLog(what)); break;
        case 2: n->startCoroutine(n->frameThenLog(what)); break;
        default: n->startCoroutine(n->endThenLog(what)); break;
      }
    };
    start(y, "1");
    start(x, "2");
    start(y, "3");
    start(x, "4");
    run(20);
    EXPECT_EQ(log, (Log{"y.1", "x.2", "y.3", "x.4"}));
  }
}

TEST_F(SchedulerOrderTest, ACallScheduledForNowByADueCallRunsNextFrame) {
  x->registerMethod("chain", [this] {
    log.push_back("x.chain");
    y->invoke("a", 0);
  });
  x->invoke("chain", 0.1f);
  y->invoke("b", 0.1f);
  run(7);  // t = 0.1 in frame 6
  EXPECT_EQ(log, (Log{"x.chain", "y.b"}));
  run(1);
  EXPECT_EQ(log, (Log{"x.chain", "y.b", "y.a"}));
}

}  // namespace
