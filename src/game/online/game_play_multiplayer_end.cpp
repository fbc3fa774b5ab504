// The online race's ranking and its end: the live positions, the place crowns, bot deaths,
// finished humans, the master's result rows and the results screen.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/online/game_play_multiplayer.h"
#include "game/online/match_protocol.h"
#include "game/online/mp_ui_manager.h"
#include "game/online/player_multiplayer.h"
#include "game/race/character_ai.h"

namespace game {

namespace {
constexpr const char* kTag = "GamePlayMultiplayer";
constexpr float kStatsDelay = 1.f;    // race ended -> the master's first result row
constexpr float kStatsSpacing = 1.f;  // between two result rows
constexpr float kResultsDelay = 5.f;  // race ended -> the results screen
}  // namespace

int GamePlayMultiplayer::positionOf(int entry) const {
  if (entry < 0 || entry >= ranking_.size()) return 0;
  return ranking_.position(entry);
}

void GamePlayMultiplayer::syncPositions() {
  for (int n = 0; n < entryCount() && n < ranking_.size(); ++n)
    playersList.players[static_cast<size_t>(n)].playerPosition = ranking_.position(n);
}

// Runs on every distance report; the ranking itself was brought up to date by the report.
void GamePlayMultiplayer::showPlayerPosition() {
  if (isGameEnded) return;
  hudDirty_ = true;  // the top four are redrawn once per frame, however many reports came
  checkPlayerPositionForCrown();
}

void GamePlayMultiplayer::showPlayerPositionOnUI() {
  if (UIManager::instance) UIManager::instance->showPlayerPositions();
}

void GamePlayMultiplayer::checkPlayerPositionForCrown() {
  if (!localPlayer_ || localEntry_ < 0) return;
  int p = positionOf(localEntry_);
  if (p > 3)
    localPlayer_->disableCrown();
  else if (p >= 1)
    localPlayer_->enableCrown(p);
}

void GamePlayMultiplayer::deathBot(int playerID, float distance) {
  if (!isBot(playerID)) return;
  auto& p = playersList.players[static_cast<size_t>(playerID)];
  auto* ai = p.playerObject ? p.playerObject->getComponent<CharacterAI>() : nullptr;
  if (!ai) return;
  ai->unNaturalDeath = true;
  ai->death();
  if (isGameEnded) return;  // the results are frozen
  p.distanceCovered = distance;
  ranking_.update(playerID, distance);
}

void GamePlayMultiplayer::playerDied(int playerID) {
  if (!isHuman(playerID)) return;
  auto& p = playersList.players[static_cast<size_t>(playerID)];
  p.isPlayerGameOver = true;
  if (std::find(playersGameFinished.begin(), playersGameFinished.end(), playerID) == playersGameFinished.end())
    playersGameFinished.push_back(playerID);
  checkCompleteGameOver();
}

void GamePlayMultiplayer::onPlayerLeftRoom(int32_t actorNumber) {
  engine().log().info(kTag, "plyer lefft");
  for (auto* gl : engine().findObjectsOfType<GameLeft>()) gl->onPlayerLeftRoom();
  if (!initialized_) return;
  for (int n = 0; n < actualMultiplayersCount; ++n)
    if (playersList.players[static_cast<size_t>(n)].playerActorID == actorNumber) markLeft(n);
  // A leaver during the bootstrap is no longer waited for.
  checkCharactersComplete();
  checkSpawnedComplete();
  checkCompleteGameOver();
}

void GamePlayMultiplayer::checkCompleteGameOver() {
  if (isGameEnded || !initialized_ || actualMultiplayersCount == 0) return;
  if (static_cast<int>(playersGameFinished.size()) >= actualMultiplayersCount) endRace();
}

void GamePlayMultiplayer::endRace() {
  isGameEnded = true;
  setPlayerStats();
}

void GamePlayMultiplayer::setPlayerStats() {
  // The entries keep their indexes (late messages still address the right ones); the results
  // read the ranking's order instead: farthest first, equal distances by entry index.
  syncPositions();
  resultEntries_.clear();
  playersPositionDetails.clear();
  for (int r = 0; r < ranking_.size(); ++r) {
    int e = ranking_.entryAt(r);
    resultEntries_.push_back(e);
    const auto& p = playersList.players[static_cast<size_t>(e)];
    playersPositionDetails.push_back(PlayerPositionDetail{p.playerName, p.playerPosition, p.distanceCovered});
  }
  for (size_t r = 0; r < earlyRowIn_.size(); ++r)
    if (earlyRowIn_[r]) sendPlayerStats(static_cast<int>(r), earlyRows_[r].first, earlyRows_[r].second);
  if (!client_ || !client_->inRoom() || client_->isMasterClient()) invoke("setPlayerStatsOverall", kStatsDelay);
  invoke("showGameOver", kResultsDelay);
}

pc::Routine GamePlayMultiplayer::setPlayerStatsOverall() {
  for (int r = 0; r < match::kResultRows && r < static_cast<int>(playersPositionDetails.size()); ++r) {
    const auto& row = playersPositionDetails[static_cast<size_t>(r)];
    sendRace("sendPlayerStats", {r, row.inGameplayerName, row.inGamePlayerDistance});
    co_await pc::waitForSeconds(kStatsSpacing);
  }
}

void GamePlayMultiplayer::sendPlayerStats(int playerID, const std::string& playerName, float distance) {
  if (playerID < 0 || playerID >= static_cast<int>(playersPositionDetails.size())) return;
  auto& row = playersPositionDetails[static_cast<size_t>(playerID)];
  row.inGameplayerName = playerName;
  row.inGamePlayerDistance = distance;
  // A row that comes after the results are up is shown at once.
  if (resultsShown_ && UIManager::instance) UIManager::instance->showResultRow(playerID);
}

int GamePlayMultiplayer::resultCharacter(int row) const {
  if (row < 0 || row >= static_cast<int>(resultEntries_.size())) return 0;
  // The picture follows the master's name: the local entry of that name nearest its distance.
  const auto& shown = playersPositionDetails[static_cast<size_t>(row)];
  int best = -1;
  float gap = 0;
  for (int n = 0; n < entryCount(); ++n) {
    const auto& p = playersList.players[static_cast<size_t>(n)];
    if (p.playerName != shown.inGameplayerName) continue;
    float g = std::fabs(p.distanceCovered - shown.inGamePlayerDistance);
    if (best < 0 || g < gap) {
      best = n;
      gap = g;
    }
  }
  if (best < 0) best = resultEntries_[static_cast<size_t>(row)];
  return playersList.players[static_cast<size_t>(best)].playerSelectedCharacterNumber;
}

void GamePlayMultiplayer::showGameOver() {
  resultsShown_ = true;
  if (UIManager::instance) UIManager::instance->showCompleteGameOver();
}

}  // namespace game
