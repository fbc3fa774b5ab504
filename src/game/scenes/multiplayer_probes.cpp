/*
 * Turns the state of the running online race into short strings and registers each under a probe
 * name, so that scripts and tests can read it. The texts are built on demand from
 * GamePlayMultiplayer::instance and nothing is cached here. Each reader checks that pointer first,
 * because a probe can be read while no race exists; the answer is then an empty string, "none",
 * "0" or "false". In the list texts a semicolon ends each record and commas part its fields.
 */
#include "game/scenes/multiplayer_probes.h"

#include <fmt/format.h>

#include "game/online/game_play_multiplayer.h"
#include "game/shell/value_probes.h"

namespace game {

namespace {
using GPM = GamePlayMultiplayer;
const char* bootName(GPM::BootState s) {
  switch (s) {
    case GPM::BootState::WaitingForInitialize: return "waitingForInitialize";
    case GPM::BootState::WaitingForCharacters: return "waitingForCharacters";
    case GPM::BootState::ChickenCreated: return "chickenCreated";
    case GPM::BootState::WaitingForSpawned: return "waitingForSpawned";
    case GPM::BootState::CountingDown: return "countingDown";
    case GPM::BootState::Racing: return "racing";
  }
  // Reached only by a value outside the listed states; a new state without a case here would show
  // up as "?".
  return "?";
}
}  // namespace

// An entry 0 named Pecky with character 3, actor 1, distance 12.5, position 2 and still running
// gives "0:Pecky,3,1,12.50,2,0;".
std::string mpEntriesText() {
  GPM* gp = GPM::instance;
  if (!gp) return "";
  std::string out;
  for (int n = 0; n < gp->entryCount(); ++n) {
    const auto& p = gp->playersList.players[static_cast<size_t>(n)];
    out += fmt::format("{}:{},{},{},{:.2f},{},{};", n, p.playerName, p.playerSelectedCharacterNumber, p.playerActorID,
                       p.distanceCovered, gp->positionOf(n), p.isPlayerGameOver ? 1 : 0);
  }
  return out;
}

// The human entries only (actor numbers above 0): what every client must agree on at the end,
// while the bots, run on every client, may still be walking.
std::string mpHumansText() {
  GPM* gp = GPM::instance;
  if (!gp) return "";
  std::string out;
  for (int n = 0; n < gp->entryCount(); ++n) {
    const auto& p = gp->playersList.players[static_cast<size_t>(n)];
    // Skipped entries keep their number: if entry 0 is a bot and entry 1 a human, the text starts
    // with "1:".
    if (p.playerActorID <= 0) continue;
    out += fmt::format("{}:{},{},{},{:.2f},{};", n, p.playerName, p.playerSelectedCharacterNumber, p.playerActorID,
                       p.distanceCovered, p.isPlayerGameOver ? 1 : 0);
  }
  return out;
}

std::string mpFieldText() {
  GPM* gp = GPM::instance;
  if (!gp) return "";
  std::string out;
  for (int n = 0; n < gp->entryCount(); ++n) {
    const auto& p = gp->playersList.players[static_cast<size_t>(n)];
    out += fmt::format("{}:{},{};", n, p.playerName, p.playerSelectedCharacterNumber);
  }
  return out;
}

std::string mpResultsText() {
  GPM* gp = GPM::instance;
  if (!gp) return "";
  std::string out;
  // Stops at four rows, or sooner when fewer exist; r counts from 0, so the printed place is r +
  // 1.
  for (size_t r = 0; r < gp->playersPositionDetails.size() && r < 4; ++r) {
    const auto& row = gp->playersPositionDetails[r];
    out += fmt::format("{}:{},{:.2f};", r + 1, row.inGameplayerName, row.inGamePlayerDistance);
  }
  return out;
}

void registerMultiplayerProbes(pc::Engine& engine) {
  auto& probes = valueProbes(engine);
  probes.add("mpEntries", [](pc::Engine&) { return mpEntriesText(); });
  probes.add("mpField", [](pc::Engine&) { return mpFieldText(); });
  probes.add("mpHumans", [](pc::Engine&) { return mpHumansText(); });
  probes.add("mpResults", [](pc::Engine&) { return mpResultsText(); });
  probes.add("mpBoot",
             [](pc::Engine&) { return std::string(GPM::instance ? bootName(GPM::instance->bootState()) : "none"); });
  probes.add("mpPlace", [](pc::Engine&) {
    // 0 stands for "no race".
    return std::to_string(GPM::instance ? GPM::instance->positionOf(GPM::instance->localEntry()) : 0);
  });
  probes.add("mpStarted",
             [](pc::Engine&) { return std::string(GPM::instance && GPM::instance->isGameStart ? "true" : "false"); });
  probes.add("mpEnded",
             [](pc::Engine&) { return std::string(GPM::instance && GPM::instance->isGameEnded ? "true" : "false"); });
  probes.add("mpResultsShown", [](pc::Engine&) {
    return std::string(GPM::instance && GPM::instance->resultsShown() ? "true" : "false");
  });
}

}  // namespace game
