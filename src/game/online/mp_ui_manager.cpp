/*
 * Shows the online race to the local player: counters and leading positions while running, then
 * the death panel, then the results. Race data is read from the GamePlayMultiplayer instance on
 * each call, while coins, wins and the ad counter live in the profile. A death runs as a chain of
 * delayed calls, from showPlayerGameOver through the panel to the message that reports it.
 * showCompleteGameOver later replaces that panel with the result rows. Scene references and
 * singletons are mostly tested before use, so a missing one skips its part of the display.
 */
#include "game/online/mp_ui_manager.h"

#include <fmt/format.h>

#include "game/online/connecting.h"
#include "game/online/game_play_multiplayer.h"
#include "game/online/mp_match.h"
#include "game/progression/achievement_check.h"
#include "game/services/ad_manager.h"
#include "game/services/leader_board.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/scene_fader.h"
#include "game/shell/sound_manager.h"

namespace game {

UIManager* UIManager::instance = nullptr;

namespace {
constexpr float kCrackDelay = 0.2f;
constexpr float kCarDeathPanelDelay = 1.f;
constexpr float kStaticDeathPanelDelay = 0.5f;
constexpr float kDeathInfoDelay = 1.f;
// The number of rows in both the running ranking and the results; a local player placed below it
// gets a separate row.
constexpr int kPodium = 4;
GamePlayMultiplayer* director() { return GamePlayMultiplayer::instance; }
void setText(pc::Label* l, const std::string& s) {
  if (l) l->text = s;
}
void show(pc::GameObject* g, bool on) {
  if (g) g->setActive(on);
}
}  // namespace

// Two decimals and two spaces before the unit: 12.3456 becomes "12.35  m".
std::string UIManager::distanceText(float d) { return fmt::format("{:.2f}  m", d); }

void UIManager::awake() {
  // The first living instance keeps the role; a later one takes over only when the stored one is
  // gone.
  if (!instance || !instance->alive()) instance = this;
  // The delayed invoke() calls below find these methods by string, so each name must match the one
  // used there exactly.
  registerMethod("enableCrack", [this] { enableCrack(); });
  registerMethod("enablePlayerGameOverObject", [this] { enablePlayerGameOverObject(); });
  registerMethod("sendPlayerDeathInfo", [this] { sendPlayerDeathInfo(); });
  exposeField("coinsText", coinsText);
  exposeField("roadCrossedText", roadCrossedText);
  exposeField("timerRedImage", timerRedImage);
  exposeField("warningObjects", warningObjects);
  exposeField("crackImage", crackImage);
  exposeField("waitForOtherGameOverObject", waitForOtherGameOverObject);
  exposeField("gameOverPositionText", gameOverPositionText);
  exposeField("gameOverRoadsCrossedText", gameOverRoadsCrossedText);
  exposeField("gameOverUIObject", gameOverUIObject);
  exposeField("playersPositionPanelObject", playersPositionPanelObject);
  exposeField("playerPostionStats_gameOver", playerPostionStats_gameOver);
  exposeField("playersConnectingObject", playersConnectingObject);
}

void UIManager::onDestroy() {
  // A second instance being destroyed must not clear the pointer to the one in use.
  if (instance == this) instance = nullptr;
}

void UIManager::start() {
  setText(roadCrossedText, "0");
  setText(coinsText, std::to_string(engine().profile().getInt(PlayerPrefTag::totalCoins)));
}

// ------------------------------------------------------------------ the race

void UIManager::showRoadIncreament() {
  GamePlayMultiplayer* gp = director();
  // A negative entry means the local player has no place in the list, and it would be used as an
  // index below.
  if (!gp || gp->localEntry() < 0) return;
  setText(roadCrossedText, std::to_string(gp->playersList.players[static_cast<size_t>(gp->localEntry())].roadsCrossed));
}

void UIManager::showCoinsIncreament() {
  setText(coinsText, std::to_string(engine().profile().getInt(PlayerPrefTag::totalCoins)));
}

void UIManager::showPlayerPositions() {
  GamePlayMultiplayer* gp = director();
  if (!gp) return;
  const FieldRanking& rk = gp->ranking();
  for (int r = 0; r < kPodium; ++r) {
    size_t k = static_cast<size_t>(r);
    // With two ranked players, rows 0 and 1 are shown and filled while rows 2 and 3 are hidden.
    bool has = r < rk.size();
    if (k < playersDistanceObjects.size()) show(playersDistanceObjects[k], has);
    if (!has) continue;
    // r is the place in the ranking and e the index into playersList; names and distances are
    // looked up by e.
    int e = rk.entryAt(r);
    const auto& p = gp->playersList.players[static_cast<size_t>(e)];
    if (k < inGamePlayerName.size()) setText(inGamePlayerName[k], fmt::format("{}. {}", r + 1, p.playerName));
    if (k < inGamePlayerDistance.size()) setText(inGamePlayerDistance[k], distanceText(rk.distance(e)));
  }
}

void UIManager::enableRedImage() { show(timerRedImage, true); }
void UIManager::disableRedImage() { show(timerRedImage, false); }
void UIManager::enableDardRedImage() {
  if (SoundManager::instance) SoundManager::instance->playHeartBeatSound();
  show(warningObjects, true);
}
void UIManager::disableDarkRedImage() {
  if (SoundManager::instance) SoundManager::instance->stopHeartBeatSound();
  show(warningObjects, false);
}

void UIManager::startCountDownTimer() {
  // The countdown is Connecting's (on the holder); it sets the director's isGameStart at 0.
  if (playersConnectingObject)
    if (auto* c = playersConnectingObject->getComponent<Connecting>()) c->startCountDownTimer();
}

// ------------------------------------------------------------------ the local player's death

void UIManager::showPlayerGameOver(int playerNumber) {
  // Kept in a field because sendPlayerDeathInfo runs later through invoke(), which passes no
  // argument.
  tempPlayerNumberDied = playerNumber;
  disableRedImage();
  disableDarkRedImage();
  // A static death skips the crack and opens the panel after 0.5 s. Otherwise, also without a
  // director, the crack shows at 0.2 s and the panel replaces it at 1 s.
  if (director() && director()->isStaticDeath) {
    invoke("enablePlayerGameOverObject", kStaticDeathPanelDelay);
  } else {
    invoke("enableCrack", kCrackDelay);
    invoke("enablePlayerGameOverObject", kCarDeathPanelDelay);
  }
}

void UIManager::enableCrack() { show(crackImage, true); }

void UIManager::enablePlayerGameOverObject() {
  show(crackImage, false);
  GamePlayMultiplayer* gp = director();
  if (gp && gp->localEntry() >= 0) {
    int e = gp->localEntry();
    const auto& p = gp->playersList.players[static_cast<size_t>(e)];
    int position = gp->positionOf(e);
    setText(gameOverPositionText, fmt::format("POSITION: {}/{}", position, gp->entryCount()));
    setText(gameOverRoadsCrossedText, fmt::format("ROADS CROSSED: {}", p.roadsCrossed));
    // The win is counted when the panel opens, so running this method twice for one death would
    // count it twice. The leaderboard gets the new total, not the increase.
    if (position == 1) {
      auto& prof = engine().profile();
      int wins = prof.getInt(PlayerPrefTag::gamesWinCount) + 1;
      prof.setInt(PlayerPrefTag::gamesWinCount, wins);
      if (LeaderBoard::instance) LeaderBoard::instance->PostScoreBttnMultiplayer(wins);
    }
  }
  show(gameOverPanelObject, true);
  show(waitForOtherGameOverObject, true);
  // Switched off again in case the warning came back on during the delay since showPlayerGameOver.
  disableDarkRedImage();
  // Counted from the panel, so the report leaves about 1.5 s after a static death and 2 s after
  // any other.
  invoke("sendPlayerDeathInfo", kDeathInfoDelay);
}

void UIManager::sendPlayerDeathInfo() {
  if (director()) director()->sendRace("playerDied", {tempPlayerNumberDied});
}

// ------------------------------------------------------------------ results

void UIManager::showCompleteGameOver() {
  show(playersPositionPanelObject, false);
  disableRedImage();
  showPlayerStats();
  show(waitForOtherGameOverObject, false);
  show(gameOverPanelObject, false);
  show(gameOverUIObject, true);
  setPlayerPositionStats();
  auto& prof = engine().profile();
  // From 0, the first results screen only raises the counter to 1; the second asks for an ad and
  // sets it back to 0. The reset happens even without an AdManager.
  if (prof.getInt(PlayerPrefTag::adCount) != 1) {
    prof.setInt(PlayerPrefTag::adCount, prof.getInt(PlayerPrefTag::adCount) + 1);
  } else {
    if (AdManager::instance) AdManager::instance->ShowInterstitial();
    prof.setInt(PlayerPrefTag::adCount, 0);
  }
}

void UIManager::showResultRow(int r) {
  GamePlayMultiplayer* gp = director();
  size_t k = static_cast<size_t>(r);
  // r counts from 0. Rows beyond the recorded results are left as they are, neither filled nor
  // hidden.
  if (!gp || r < 0 || k >= gp->playersPositionDetails.size()) return;
  const auto& row = gp->playersPositionDetails[k];
  if (k < playerStatsObjects.size()) show(playerStatsObjects[k], true);
  if (k < playerPositionsText.size()) setText(playerPositionsText[k], std::to_string(r + 1));
  if (k < playerSelectedCharactersImage.size() && playerSelectedCharactersImage[k]) {
    int c = gp->resultCharacter(r);
    // A character without a picture leaves the sprite already in place.
    if (c >= 0 && static_cast<size_t>(c) < playersImage.size())
      playerSelectedCharactersImage[k]->sprite = playersImage[static_cast<size_t>(c)];
  }
  if (k < playerNamesText.size()) setText(playerNamesText[k], row.inGameplayerName);
  if (k < playerDistanceText.size()) setText(playerDistanceText[k], distanceText(row.inGamePlayerDistance));
}

void UIManager::showPlayerStats() {
  for (int r = 0; r < kPodium; ++r) showResultRow(r);
}

void UIManager::setPlayerPositionStats() {
  GamePlayMultiplayer* gp = director();
  if (!gp || gp->localEntry() < 0) {
    show(playerPostionStats_gameOver, false);
    return;
  }
  int e = gp->localEntry();
  int position = gp->positionOf(e);
  // Runs for each placing, not just those below the podium, so it stays ahead of the branch.
  checkAchievement(position);
  // Fourth place already has a result row, so the separate one first appears at position 5.
  if (position > kPodium) {
    show(playerPostionStats_gameOver, true);
    playerPositionOnGameOver(position, e);
  } else {
    show(playerPostionStats_gameOver, false);
  }
}

// playerID is an index into playersList and must be valid. Picture and name come from the local
// profile, so this fits only the local player's entry.
void UIManager::playerPositionOnGameOver(int position, int playerID) {
  GamePlayMultiplayer* gp = director();
  auto& prof = engine().profile();
  setText(playerPositionText_gameOver, std::to_string(position));
  int c = prof.getInt(PlayerPrefTag::currentPlayer);
  if (playerImage_gameOver && c >= 0 && static_cast<size_t>(c) < playersImage.size())
    playerImage_gameOver->sprite = playersImage[static_cast<size_t>(c)];
  setText(playerNameText_gameOver, prof.getString(PlayerPrefTag::playerName));
  if (gp)
    setText(playerDistanceText_gameOver,
            distanceText(gp->playersList.players[static_cast<size_t>(playerID)].distanceCovered));
}

void UIManager::checkAchievement(int tempPosition) {
  GameManager* g = GameManager::instance;
  // Without a GameManager both mode flags are passed as false.
  checkMultiplayerResultAchievements(engine().profile(), g && g->isMultiplayerGame, g && g->isOnlineMode, tempPosition);
}

void UIManager::onHomeButton() {
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
  // Looks up the session without creating one, and leaves it before the scene changes.
  if (OnlineSession* s = existingOnlineSession(engine())) s->disconnect();
  if (SceneFader::instance)
    SceneFader::instance->EndScene(0);
  else
    engine().loadScene(0);
}

}  // namespace game
