// The end of the offline race: game over, the revive, and the final results.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/progression/achievement_check.h"
#include "game/race/game_play.h"
#include "game/race/player.h"
#include "game/services/ad_manager.h"
#include "game/services/leader_board.h"
#include "game/services/leaderboard_manager.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {

int totalPlayers() { return GameManager::instance ? GameManager::instance->totalPlayers : 0; }
void setText(pc::Label* l, const std::string& s) {
  if (l) l->text = s;
}
}  // namespace

// Raises issGameOver at once, so Player::update ignores the pointer from here on, and leaves the
// pauses before the screen to the routine.
void GamePlay::onGameOver() {
  issGameOver = true;
  disableDarkRedImage();
  startCoroutine("gameOverRoutine", gameOverRoutine());
}

// The two deaths differ in what fills the pause. An idle death just waits idleDeathPause; a car
// death plays the sound and schedules the crack while it waits carDeathPause. crackDelay has to be
// shorter than carDeathPause, or the crack would come up after enableGameOverObject has already
// hidden it.
pc::Routine GamePlay::gameOverRoutine() {
  if (isStaticDeath) {
    co_await pc::waitForSeconds(tuning.idleDeathPause);
  } else {
    invoke("enableCrack", tuning.crackDelay);
    if (SoundManager::instance) SoundManager::instance->playGameOverSound();
    co_await pc::waitForSeconds(tuning.carDeathPause);
  }
  enableGameOverObject();
}

void GamePlay::enableCrack() {
  if (crackImage) crackImage->gameObject()->setActive(true);
}

void GamePlay::enableGameOverObject() {
  if (crackImage) crackImage->gameObject()->setActive(false);
  if (gameOverUIObject) gameOverUIObject->setActive(true);
}

// Leaves an empty object at the camera's spot under the camera's old parent, then detaches the
// camera so it stays put while the chicken is flung. The empty object keeps moving with that
// parent and so remembers where the camera belongs relative to it.
void GamePlay::unParentCameraObject() {
  if (!cameraObject) return;
  pc::Transform* parent = cameraObject->transform().parent();
  cameaPositionBeforeUnparent = engine().createObject("CameraObjectPosition", parent);
  cameaPositionBeforeUnparent->transform().setPosition(cameraObject->transform().position());
  cameraObject->transform().setParent(nullptr, true);
}

// Hangs the camera on the chicken again and takes its position from the object
// unParentCameraObject left behind. Without that object the camera is attached where it happens to
// be.
void GamePlay::setCameraToPlayerAfterRevive() {
  if (!cameraObject || !selectedPlayer_) return;
  cameraObject->transform().setParent(&selectedPlayer_->transform(), true);
  if (cameaPositionBeforeUnparent)
    cameraObject->transform().setPosition(cameaPositionBeforeUnparent->transform().position());
  if (auto* a = cameraObject->getComponent<pc::Animator>()) a->setEnabled(true);
}

void GamePlay::tryToReviveAD() {
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
  if (GameManager::instance) GameManager::instance->isTryingToRevive = true;
  auto& prof = engine().profile();
  prof.setInt(PlayerPrefTag::revivalAdCount, prof.getInt(PlayerPrefTag::revivalAdCount) + 1);
  reviveRequested_ = true;
  AdManager* ads = AdManager::instance;
  // Noted before the video is asked for, because reviveOfferExpired reads it: with a loaded video
  // the handlers below decide how the offer ends, without one the gauge running out may end the
  // race.
  reviveVideoShown_ = ads && ads->rewardedAd && ads->rewardedAd->isLoaded();
  if (ads) {
    // The answer can come after the director is gone, so the handlers hold a Ref and test it
    // instead of capturing this.
    pc::Ref<GamePlay> self(this);
    ads->setReviveHandlers(
        lifeToken(),
        [self] {
          if (self) self->resetPlayerAfterRevive();
        },
        [self] {
          if (self) self->showAllPlayerStatsAtGameOver();
        });
    ads->ShowRewardedVideo();
  } else {
    reviveOfferExpired();  // no advertising at all: the offer cannot be taken
  }
}

void GamePlay::reviveOfferExpired() {
  // A request that found no video waits for the next load's answer; when the offer runs out
  // first (the load succeeded, so no failure will come), the race ends as if declined.
  if (resultsShown_ || reviveVideoShown_) return;
  if (GameManager::instance) GameManager::instance->isTryingToRevive = false;
  showAllPlayerStatsAtGameOver();
}

void GamePlay::resetPlayerAfterRevive() {
  if (resultsShown_) return;  // the race is already over
  issGameOver = false;
  // The next death starts afresh: an idle death before the revive says nothing about it.
  isStaticDeath = false;
  reviveRequested_ = false;
  // The red images go off before the player's own reset, since that restarts the idle countdown,
  // which turns the red image on again.
  disableRedImage();
  disableDarkRedImage();
  if (gameOverUIObject) gameOverUIObject->setActive(false);
  if (selectedPlayer_) selectedPlayer_->resetPlayerAfterRevive();
}

// Reads charactersList from its end, so the last record after sorting takes place 1. With 12
// records, row 0 shows index 11 as "1" and row 2 shows index 9 as "3". Rows beyond the record
// count are left as they are, each column is checked against its own length, and a characterID
// outside playersImage leaves the portrait unchanged.
void GamePlay::fillResultRows() {
  int count = static_cast<int>(charactersList.size());
  for (int r = 0; r < tuning.resultRows && r < count; ++r) {
    const charactersSlots& rec = charactersList[static_cast<size_t>(count - 1 - r)];
    size_t i = static_cast<size_t>(r);
    if (i < playerPositionsText.size()) setText(playerPositionsText[i], std::to_string(r + 1));
    if (i < playerSelectedCharactersImage.size() && playerSelectedCharactersImage[i] && rec.characterID >= 0 &&
        rec.characterID < static_cast<int>(playersImage.size()))
      playerSelectedCharactersImage[i]->sprite = playersImage[static_cast<size_t>(rec.characterID)];
    if (i < playerNamesText.size()) setText(playerNamesText[i], rec.characterName);
    if (i < playerDistanceText.size()) setText(playerDistanceText[i], fmt::format("{:.2f}m", rec.distance));
  }
}

void GamePlay::showAllPlayerStatsAtGameOver() {
  // Declining, a failed video and the end of the offer may all ask; the race ends once.
  if (resultsShown_) return;
  auto& prof = engine().profile();
  prof.setInt(PlayerPrefTag::totalRoadsCount, prof.getInt(PlayerPrefTag::totalRoadsCount) + roadCrossed);
  prof.setInt(PlayerPrefTag::revivalAdCount, 0);

  // The list keeps the exact score while playerScore and the leaderboard get it rounded down:
  // 123.9 is reported as 123. Without a selected player the score is 0.
  float score = selectedPlayer_ ? selectedPlayer_->distanceFromSpawnPoint() : 0.f;
  int whole = static_cast<int>(std::floor(score));
  if (GameManager::instance) GameManager::instance->playerScore = whole;
  if (LeaderboardManager::instance) LeaderboardManager::instance->ReportScoreToLeaderboard_Endless(whole);
  if (LeaderBoard::instance) LeaderBoard::instance->PostScoreBttn();

  isPowerupAvailable = false;
  isGameEndCompletely = true;
  if (GameManager::instance) GameManager::instance->isTryingToRevive = false;

  // The player's record joins the list only here, so sortCharacters has to follow before the rows
  // are filled, or the player would stand in first place whatever the distance.
  charactersList.push_back(charactersSlots{prof.getString(PlayerPrefTag::playerName), score,
                                           prof.getInt(PlayerPrefTag::currentPlayer),
                                           selectedPlayer_ ? selectedPlayer_->gameObject() : nullptr});
  ++characterNumber;
  resultsShown_ = true;
  sortCharacters();

  disableRedImage();
  if (gameOverUIObject && gameOverUIObject->transform().childCount() > 1)
    gameOverUIObject->transform().getChild(1)->gameObject()->setActive(false);
  if (completeGameOverUIObject) completeGameOverUIObject->setActive(true);
  fillResultRows();

  // totalPlayers() - positionNumber is the player's place. With 30 players and positionNumber 10
  // the place is 20; if the list has 10 rows the player may not be on it, so the separate row is
  // shown. With positionNumber 25 the place is 5 and that row is hidden.
  if (totalPlayers() - positionNumber > tuning.resultRows) {
    if (playerPostionStats_gameOver) playerPostionStats_gameOver->setActive(true);
    playerPositionOnGameOver();
  } else if (playerPostionStats_gameOver) {
    playerPostionStats_gameOver->setActive(false);
  }
  // Sorts and refills the whole list every resultsRate seconds, so records that change after the
  // player's end still reach the rows.
  invokeRepeating("showOtherPlayerStats", tuning.resultsRate, tuning.resultsRate);

  // The stored count alternates between races: 0 becomes 1, and 1 goes back to 0.
  prof.setInt(PlayerPrefTag::adCount,
              prof.getInt(PlayerPrefTag::adCount) == 1 ? 0 : prof.getInt(PlayerPrefTag::adCount) + 1);

  // True when positionNumber is one less than the number of records, the player's own included: 20
  // records and positionNumber 19 give 20 - 19 + 1 = 2. isPlacedFirst keeps the banner from being
  // shown a second time.
  if (static_cast<int>(charactersList.size()) - positionNumber + 1 == 2 && !isPlacedFirst) {
    isPlacedFirst = true;
    enableWinnerObject();
  }
  checkAchievement();
}

void GamePlay::showOtherPlayerStats() {
  sortCharacters();
  fillResultRows();
}

// Fills the separate row from the saved profile and the director's playerDistance, not from the
// player's record in the list. A character number outside playersImage keeps the old portrait.
void GamePlay::playerPositionOnGameOver() {
  auto& prof = engine().profile();
  setText(playerPositionText_gameOver, std::to_string(totalPlayers() - positionNumber));
  int current = prof.getInt(PlayerPrefTag::currentPlayer);
  if (playerImage_gameOver && current >= 0 && current < static_cast<int>(playersImage.size()))
    playerImage_gameOver->sprite = playersImage[static_cast<size_t>(current)];
  setText(playerNameText_gameOver, prof.getString(PlayerPrefTag::playerName));
  setText(playerDistanceText_gameOver, fmt::format("{:.2f}  m", playerDistance));
}

void GamePlay::enableWinnerObject() {
  if (winnerObject) winnerObject->setActive(true);
  invoke("disableWinnerObject", tuning.winnerSeconds);
}

void GamePlay::disableWinnerObject() {
  if (winnerObject) winnerObject->setActive(false);
}

void GamePlay::checkAchievement() { checkRaceEndAchievements(engine().profile(), roadCrossed, playerDistance); }

}  // namespace game
