#pragma once
// The online race scene driven headless as a player drives it, with fixed-length frames.
// Without a network the scene runs as a lone master with no room (the race view's calls run
// locally); the network tests put the game client on the simulated network instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/engine.h"
#include "game/online/game_play_multiplayer.h"
#include "game/online/player_multiplayer.h"

namespace game::test {

class MpRaceFixture : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  // Builds the game-wide objects with the match's flags (online or private, bot counts).
  void setUpGame(bool online, int bots, int nameSeed = 7, uint32_t seed = 99);
  // Loads the race scene (scene "GamePlayMultiplayer") and runs one frame.
  void loadRace();
  void frame(float dt = kFrame) {
    if (beforeFrame) beforeFrame();
    engine.frame(dt);
  }
  void run(float seconds);
  void press() { engine.input().setPointer(true, {540, 1200}); }
  void release() { engine.input().setPointer(false, {540, 1200}); }
  void hold(float seconds) {
    press();
    run(seconds);
    release();
  }
  bool runUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      frame();
    }
    return done();
  }

  GamePlayMultiplayer& gp() { return *GamePlayMultiplayer::instance; }
  PlayerMultiplayer* me() {
    return GamePlayMultiplayer::instance ? GamePlayMultiplayer::instance->localPlayer() : nullptr;
  }
  float myZ() { return me()->transform().position().z; }
  std::string label(const std::string& name);
  bool shown(const std::string& name);

  std::function<void()> beforeFrame;  // e.g. pumping scripted peers
  pc::Engine engine;
};

}  // namespace game::test
