/*
 * Turns the running race into text for scripts: single values, each under its own probe name, and
 * one long state line that is a probe too. Values are fetched through `GamePlay::instance` when a
 * probe is called, not when it is registered, so registration needs no director. While that
 * pointer is null the probes answer with 0, "false", "none" or an empty dump, apart from the car
 * count, which comes from the engine.
 */
#include "game/scenes/race_probes.h"

#include <fmt/format.h>

#include "game/race/car_ai.h"
#include "game/race/character_ai.h"
#include "game/race/game_play.h"
#include "game/race/player.h"
#include "game/race/roads_manager.h"
#include "game/shell/value_probes.h"

namespace game {

namespace {
Player* player() { return GamePlay::instance ? GamePlay::instance->selectedPlayer() : nullptr; }
// For reading, not for comparing: 1.0001 and 1.0004 both print as 1.000.
std::string num(float v) { return fmt::format("{:.3f}", v); }
// Exact float text, so two runs that differ in any bit differ in the dump.
std::string exact(float v) { return fmt::format("{:a}", v); }
const char* modeName(GamePlay::GameMode m) {
  switch (m) {
    case GamePlay::GameMode::easy: return "easy";
    case GamePlay::GameMode::medium: return "medium";
    case GamePlay::GameMode::hard: return "hard";
    default: return "none";
  }
}
// Follows the director's game-over flag, not the Player object. Without a director it is false,
// the same answer as after a game over.
bool playerAlive() { return GamePlay::instance && !GamePlay::instance->issGameOver; }
}  // namespace

std::string raceStateDump(pc::Engine& engine) {
  GamePlay* gp = GamePlay::instance;
  if (!gp) return "";
  std::string out =
      fmt::format("frame={};roads={};laid={};coins={};mode={};place={};over={};end={}", engine.time().frameCount(),
                  gp->roadCrossed, RoadsManager::instance ? RoadsManager::instance->roadsLaid() : 0, gp->coins,
                  modeName(gp->gameMode), gp->place(), gp->issGameOver ? 1 : 0, gp->isGameEndCompletely ? 1 : 0);
  // With no selected player the whole section is left out, so a reader has to find fields by name
  // and not by position.
  if (Player* p = player()) {
    pc::Vec3 v = p->transform().position();
    out += fmt::format(";player={},{},{},{}", exact(v.x), exact(v.y), exact(v.z), exact(p->distanceFromSpawnPoint()));
  }
  int cars = 0;
  for (auto* c : engine.findObjectsOfType<CarAI>()) {
    (void)c;
    ++cars;
  }
  out += fmt::format(";cars={};ai=", cars);
  // Entries follow the order of `charactersList`, so two dumps match only if that order matches
  // too. Records without an object or without a CharacterAI are skipped, which can leave "ai="
  // empty.
  for (const auto& r : gp->charactersList) {
    if (!r.characterObject) continue;
    auto* ai = r.characterObject->getComponent<CharacterAI>();
    if (!ai) continue;
    pc::Vec3 v = r.characterObject->transform().position();
    // One entry is id:x,z,distance,alive and ends with a semicolon. The last digit is 1 for
    // living, so a dead chicken's entry ends in ",0;". Height is not part of it.
    out += fmt::format("{}:{},{},{},{};", ai->characterAIID, exact(v.x), exact(v.z), exact(r.distance),
                       ai->isDead ? 0 : 1);
  }
  return out;
}

void registerRaceProbes(pc::Engine& engine) {
  auto& probes = valueProbes(engine);
  // A 0 here can mean no road crossed or no director; an empty `raceState` tells the two apart.
  probes.add("roads",
             [](pc::Engine&) { return std::to_string(GamePlay::instance ? GamePlay::instance->roadCrossed : 0); });
  probes.add("place", [](pc::Engine&) { return std::to_string(GamePlay::instance ? GamePlay::instance->place() : 0); });
  probes.add("distance", [](pc::Engine&) { return num(player() ? player()->distanceFromSpawnPoint() : 0.f); });
  probes.add("alive", [](pc::Engine&) { return std::string(playerAlive() ? "true" : "false"); });
  probes.add("aiAlive",
             [](pc::Engine&) { return std::to_string(GamePlay::instance ? GamePlay::instance->aliveAI() : 0); });
  probes.add("coins", [](pc::Engine&) { return std::to_string(GamePlay::instance ? GamePlay::instance->coins : 0); });
  probes.add("gameMode", [](pc::Engine&) {
    return std::string(GamePlay::instance ? modeName(GamePlay::instance->gameMode) : "none");
  });
  probes.add("player.x", [](pc::Engine&) { return num(player() ? player()->transform().position().x : 0.f); });
  probes.add("player.y", [](pc::Engine&) { return num(player() ? player()->transform().position().y : 0.f); });
  probes.add("player.z", [](pc::Engine&) { return num(player() ? player()->transform().position().z : 0.f); });
  probes.add("cars", [](pc::Engine& e) { return std::to_string(e.findObjectsOfType<CarAI>().size()); });
  probes.add("raceState", [](pc::Engine& e) { return raceStateDump(e); });
}

}  // namespace game
