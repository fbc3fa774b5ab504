/*
 * Checks methods that are registered under a name and called later, repeatedly or at once. A
 * behaviour registers them in awake, the tests schedule them, and stepping the engine by fixed
 * frames lets them fire. The registered methods note the game time, so both the order and the
 * moment of each call can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace {

struct Caller : pc::Behaviour {
  std::vector<double> fired;
  void awake() override {
    registerMethod("ping", [this] { fired.push_back(engine().time().time()); });
  }
};

struct Fixture : ::testing::Test {
  pc::Engine e;
  Caller* c = nullptr;
  void SetUp() override { c = e.createObject("c")->addComponent<Caller>(); }
  // Steps of 1/60 s turn delays into frame counts. The first frame leaves time at 0, so n frames
  // reach (n - 1)/60 s.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) e.frame(1.0f / 60.0f);
  }
};

TEST_F(Fixture, InvokeFiresOnceAfterItsDelay) {
  c->invoke("ping", 0.4f);
  EXPECT_TRUE(c->isInvoking("ping"));
  run(23);  // t = 22/60 < 0.4
  EXPECT_TRUE(c->fired.empty());
  run(2);
  ASSERT_EQ(c->fired.size(), 1u);
  // A call can go only on a frame, so it may be up to one frame late.
  EXPECT_NEAR(c->fired[0], 0.4, 1.0 / 60.0 + 1e-6);
  EXPECT_FALSE(c->isInvoking("ping"));
  run(60);
  EXPECT_EQ(c->fired.size(), 1u);
}

TEST_F(Fixture, InvokeRepeatingKeepsItsRateUntilCancelled) {
  c->invokeRepeating("ping", 0.1f, 1.0f);
  run(60 * 3 + 10);  // 3.17 s: 0.1, 1.1, 2.1, 3.1
  EXPECT_EQ(c->fired.size(), 4u);
  c->cancelInvoke("ping");
  run(120);
  EXPECT_EQ(c->fired.size(), 4u);
}

// A call asked for sooner than every waiting one, from outside the calls or from inside one,
// goes at its own time; the waiting ones still go at theirs.
TEST_F(Fixture, ACallDueBeforeTheWaitingOnesGoesOnTime) {
  struct Chain : pc::Behaviour {
    std::vector<std::pair<std::string, double>> fired;
    void awake() override {
      // n is captured by value because the loop variable changes; the literals it points to
      // outlive the lambdas.
      for (const char* n : {"late", "soon", "inner"})
        registerMethod(n, [this, n] { fired.emplace_back(n, engine().time().time()); });
      registerMethod("outer", [this] {
        fired.emplace_back("outer", engine().time().time());
        // Scheduled from inside a running call, and due before "late", which is already waiting.
        invoke("inner", 0.1f);
      });
    }
  };
  auto* ch = e.createObject("chain")->addComponent<Chain>();
  ch->invoke("late", 2.f);
  run(30);  // 0.5 s
  ch->invoke("soon", 0.25f);
  ch->invoke("outer", 0.5f);
  run(120);  // to 2.5 s
  std::vector<std::string> order;
  for (auto& [name, at] : ch->fired) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"soon", "outer", "inner", "late"}));
  // Both later requests start at about 0.5 s: soon at 0.5 + 0.25, outer at 0.5 + 0.5, then inner
  // 0.1 after outer. Late was asked for at 0, so it is due at 2.0.
  const double expected[] = {0.75, 1.0, 1.1, 2.0};
  for (size_t i = 0; i < ch->fired.size() && i < 4; ++i)
    EXPECT_NEAR(ch->fired[i].second, expected[i], 1.0 / 60.0 + 1e-6) << ch->fired[i].first;
}

TEST_F(Fixture, CancelAllAndTimeScale) {
  c->invoke("ping", 0.5f);
  c->invoke("ping", 0.6f);
  // Without a name, this cancels both waiting calls.
  c->cancelInvoke();
  run(60);
  EXPECT_TRUE(c->fired.empty());
  // At half speed a delay of 0.5 s takes about 60 frames instead of 30, because delays count game
  // time.
  e.time().setTimeScale(0.5f);
  c->invoke("ping", 0.5f);
  run(59);  // 0.49 s of game time
  EXPECT_TRUE(c->fired.empty());
  run(3);
  EXPECT_EQ(c->fired.size(), 1u);
}

TEST_F(Fixture, InvokesDieWithTheirObject) {
  c->invoke("ping", 0.1f);
  e.destroy(c->gameObject());
  // Well past the 0.1 s delay. The test passes by getting through these frames, and c is not read
  // after the destroy.
  run(30);  // nothing fires on a destroyed behaviour
  SUCCEED();
}

TEST_F(Fixture, SendMessageReachesRegisteredMethods) {
  // Runs the method at once, with no frame needed.
  c->gameObject()->sendMessage("ping");
  EXPECT_EQ(c->fired.size(), 1u);
  // An unregistered name is reported by false.
  EXPECT_FALSE(c->callMethod("nothing"));
}

}  // namespace
