#pragma once
// Runs a test script against a live engine, one JSON object per line of output, and can
// record the inputs it gave as a replay.
#include <functional>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "game/automation/replay.h"
#include "game/automation/script.h"
#include "game/automation/wall_clock_pace.h"

namespace game {

class ScriptRunner {
 public:
  struct Config {
    float frameTime = 1.0f / 60.0f;
    std::function<void()> step;                      // runs one frame
    std::function<void(const std::string&)> output;  // one JSON line
    Replay* record = nullptr;                        // inputs are appended here when set
  };
  ScriptRunner(pc::Engine& engine, Config config);

  // Runs every action; returns the number of failed expectations.
  int run(const ParsedScript& script);
  // Plays a replay's inputs at their frames up to its end frame.
  bool play(const Replay& replay, std::string& error);

  // A value by key: scene, frame, time, pref:NAME, shared:KEY (a value another client of the
  // match shared), or a probe the game registered.
  std::optional<std::string> readValue(const std::string& key);
  // Every registered probe and the scene, as one JSON object.
  std::string stateJson();
  // Prints the final state line: {"t":…,"final":{…}}.
  void emitFinal() { emit("\"final\":" + stateJson()); }
  double now() const;

 private:
  void advance(double seconds);
  void frame();
  // The script's pointer going down or up at a pixel, through the engine's UI router.
  void pointer(bool down, pc::Vec2 pixel);
  pc::Vec2 screenCentre() const;
  void emit(const std::string& body);
  bool expectEqual(const std::string& want, const std::string& saw) const;
  // `until`: runs frames until the value matches (or differs); false when the time runs out.
  bool until(const ScriptAction& a, std::optional<std::string>& saw);
  // `type` text with every {KEY} replaced by KEY's value.
  std::string substitute(const std::string& text);
  bool share(const std::string& key, std::string& error);

  pc::Engine& engine_;
  Config cfg_;
  WallClockPacer pacer_{engine_};
};

}  // namespace game
