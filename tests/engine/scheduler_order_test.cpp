// Calls by name and routines that fall due at the same moment run in the order they were
// scheduled or started, whichever behaviour owns them.
#include <gtest/gtest.h>

#include <algorithm>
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
  // Waits for each kind in turn (0 seconds, 1 fixed step, 2 next frame, 3 end of frame).
  pc::Routine kindsThenLog(std::vector<int> kinds, std::string what) {
    for (int k : kinds) {
      switch (k) {
        case 0: co_await pc::waitForSeconds(0.05f); break;
        case 1: co_await pc::waitForFixedUpdate(); break;
        case 2: co_await pc::nextFrame(); break;
        default: co_await pc::waitForEndOfFrame(); break;
      }
      gLog->push_back(tag + "." + what + std::to_string(k));
    }
  }
  pc::Routine stopsItself(std::string name) {
    gLog->push_back(tag + ".stopping");
    stopCoroutine(name);
    co_await pc::nextFrame();
    gLog->push_back(tag + ".not stopped");
  }
  pc::Routine deactivatesItself() {
    gameObject()->setActive(false);
    co_await pc::nextFrame();
    gLog->push_back(tag + ".still running");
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

TEST_F(SchedulerOrderTest, RoutinesThatChangeWhatTheyWaitForKeepTheirStartOrder) {
  // x started first, so whenever x and y resume in the same phase, x goes first, even when x
  // came to that wait from another kind and y has been waiting there longer.
  struct Case {
    const char* name;
    std::vector<int> first, second;
    Log expected;
  };
  for (const Case& c : {
           Case{"end of frame, then next frame", {3, 2}, {2, 2}, {"x.a3", "x.a2", "y.b2", "y.b2"}},
           Case{"fixed step, then end of frame", {1, 3}, {3, 3}, {"x.a1", "x.a3", "y.b3", "y.b3"}},
           Case{"end of frame, then fixed step", {3, 1}, {1, 1}, {"y.b1", "x.a3", "x.a1", "y.b1"}},
           Case{"seconds, then end of frame", {0, 3}, {3, 3}, {"y.b3", "y.b3", "x.a0", "x.a3"}},
       }) {
    SCOPED_TRACE(c.name);
    log.clear();
    x->startCoroutine(x->kindsThenLog(c.first, "a"));
    y->startCoroutine(y->kindsThenLog(c.second, "b"));
    run(10);
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(SchedulerOrderTest, ARoutineStoppedInItsFirstRunNeverResumes) {
  x->startCoroutine("self", x->stopsItself("self"));
  y->startCoroutine(y->deactivatesItself());
  EXPECT_EQ(e.routineCount(), 0u);
  y->gameObject()->setActive(true);
  run(3);
  EXPECT_EQ(log, (Log{"x.stopping"}));
  EXPECT_EQ(e.routineCount(), 0u);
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
