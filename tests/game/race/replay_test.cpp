// A scripted race recorded through the automation runner replays to the same final state.
#include <gtest/gtest.h>

#include "game/automation/replay.h"
#include "game/automation/script.h"
#include "game/automation/script_runner.h"
#include "game/scenes/bootstrap.h"
#include "game/scenes/race_probes.h"

namespace game::test {
namespace {

// Runs one scripted race while recording it, then plays the saved recording in a second engine and
// compares the two race state dumps. Each HeadlessRun owns its engine, and config() connects a
// ScriptRunner to it through callbacks for stepping and output. Those callbacks capture this, so
// the HeadlessRun must outlive the runner and must not be moved.
struct HeadlessRun {
  pc::Engine engine;
  std::vector<std::string> lines;
  ScriptRunner::Config config(Replay* record) {
    ScriptRunner::Config c;
    // Copied into the lambda by value, because c is a local that is gone once config() returns.
    float ft = c.frameTime;
    c.step = [this, ft] { engine.frame(ft); };
    c.output = [this](const std::string& l) { lines.push_back(l); };
    c.record = record;
    return c;
  }
};

const char* kScript = R"(# across two roads, a pause, then standing still until the idle death
wait 0.5
hold 1.3
wait 1.5
value roads
hold 2.2
wait 2
print GamePlay.positionText
wait 17
expect alive = false
wait 5
print completeGameOverUIObject
)";

TEST(ReplayTest, RecordedRaceReplaysToTheSameRaceState) {
  Replay recording;
  std::string recordedState;
  {
    HeadlessRun a;
    a.engine.random().setSeed(4242);
    recording.seed = 4242;
    recording.scene = 1;
    recording.players = 96;
    recording.frameTime = 1.0f / 60.0f;
    // Captured before startGame() so that the replay can restore the same profile at the same
    // point, ahead of anything the game writes.
    recording.captureProfile(a.engine.profile());
    startGame(a.engine, 1, 96);
    ScriptRunner runner(a.engine, a.config(&recording));
    ParsedScript script = parseScript(kScript);
    ASSERT_TRUE(script.errors.empty());
    EXPECT_EQ(runner.run(script), 0);
    recording.endFrame = a.engine.time().frameCount();
    recordedState = raceStateDump(a.engine);
  }
  // Two empty dumps would compare equal and prove nothing.
  ASSERT_FALSE(recordedState.empty());

  Replay loaded;
  std::string error;
  ASSERT_TRUE(Replay::load(recording.save(), loaded, error)) << error;
  HeadlessRun b;
  // Profile and seed go in before the game starts, matching the recording; a later seed would miss
  // random draws made during startup.
  loaded.restoreProfile(b.engine.profile());
  b.engine.random().setSeed(loaded.seed);
  startGame(b.engine, loaded.scene, loaded.players);
  ScriptRunner runner(b.engine, b.config(nullptr));
  ASSERT_TRUE(runner.play(loaded, error)) << error;
  EXPECT_EQ(raceStateDump(b.engine), recordedState);
}

}  // namespace
}  // namespace game::test
