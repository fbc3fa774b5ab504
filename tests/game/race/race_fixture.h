#pragma once
// A headless offline race driven as a player drives it: the engine's pointer input and
// fixed-length frames, started as the game starts a race.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "game/race/game_play.h"
#include "game/race/player.h"

namespace game::test {

class RaceFixture : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  // Builds the game-wide objects and services, then loads the race with `players` chickens.
  void startRace(int players = 95, uint32_t seed = 1234);
  void frame(float dt = kFrame) { engine.frame(dt); }
  void run(float seconds);
  void press();
  void release();
  void hold(float seconds);
  // Holds until the chicken's z is `z` (it walks towards -z), ending exactly there.
  void holdUntilZ(float z);
  // Runs until `done` or `seconds` pass; true when done.
  template <class F>
  bool runUntil(F done, float seconds) {
    for (float t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      frame();
    }
    return done();
  }

  GamePlay& gp() { return *GamePlay::instance; }
  Player& player() { return *GamePlay::instance->selectedPlayer(); }
  float playerZ() { return player().transform().position().z; }
  // The landing marker's position of the n-th green belt laid (0 = first).
  pc::Vec3 markerOf(int belt);
  pc::GameObject* obj(const std::string& name) { return engine.find(name); }
  pc::ProfileStore& prefs() { return engine.profile(); }

  pc::Engine engine;
};

}  // namespace game::test
