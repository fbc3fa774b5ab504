/*
 * Steps a Connecting component through game time on a bare engine and reads its label: dotted
 * waiting text first, then a countdown that empties the label and calls onGameStart. The fixture
 * puts both components on one object and counts the callback in `starts`. Times given to runTo are
 * measured from the start of the test and it only moves forward, so sample times must rise.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/online/connecting.h"

namespace game {
namespace {

class ConnectingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setLevel(pc::LogLevel::Off);
    pc::GameObject* o = e.createObject("playersConnectingObject");
    label = o->addComponent<pc::Label>();
    c = o->addComponent<Connecting>();
    c->connectingText = label;
    c->onGameStart = [this] { ++starts; };
  }
  // Runs whole 1/100 s frames (a wait ends on the first frame past it) up to `seconds` of game time since the test
  // began.
  void runTo(double seconds) {
    while (e.time().time() + 1e-9 < seconds) e.frame(0.01f);
  }
  pc::Engine e;
  pc::Label* label = nullptr;
  Connecting* c = nullptr;
  int starts = 0;
};

TEST_F(ConnectingTest, DotsCycleEveryThirtyFiveHundredthsUntilTheCountdown) {
  e.frame(0.01f);
  EXPECT_EQ(label->text, "CONNECTING.");
  // Samples lie 0.35 s apart, away from the changes near 0.35, 0.70, 1.05 and 1.40 s; after three
  // dots the text wraps to one.
  const struct {
    double at;
    const char* text;
  } steps[] = {{0.2, "CONNECTING."},
               {0.55, "CONNECTING.."},
               {0.9, "CONNECTING..."},
               {1.25, "CONNECTING."},
               {1.6, "CONNECTING.."}};
  for (auto& s : steps) {
    runTo(s.at);
    EXPECT_EQ(label->text, s.text) << s.at;
  }
}

TEST_F(ConnectingTest, CountdownShowsEachNumberForASecondThenStartsTheRaceOnce) {
  runTo(0.5);
  c->startCountDownTimer();
  const double t0 = e.time().time();
  EXPECT_EQ(label->text, "3");
  // Samples sit 0.05 s either side of a change. The 0 also lasts a full second, so the race starts
  // only after about 4 s.
  const struct {
    double after;
    const char* text;
  } steps[] = {{0.95, "3"}, {1.05, "2"}, {2.05, "1"}, {3.05, "0"}, {3.95, "0"}};
  for (auto& s : steps) {
    runTo(t0 + s.after);
    EXPECT_EQ(label->text, s.text) << s.after;
    EXPECT_EQ(starts, 0);
  }
  runTo(t0 + 4.05);
  EXPECT_EQ(label->text, "");
  EXPECT_EQ(starts, 1);
  c->startCountDownTimer();  // a second hand-shake changes nothing
  runTo(t0 + 9);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(label->text, "");
}

}  // namespace
}  // namespace game
