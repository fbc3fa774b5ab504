/*
 * Fills in the race result, then takes one of two paths by the stored revivalAdCount. At zero or
 * below, a revive is offered while a gauge drains; otherwise the full results follow after a
 * delay. The buttons leave through SceneFader, either to the menu with an advert on the way or
 * straight to a race. Delayed steps run by name, so awake has to register them before onEnable or
 * a button invokes them.
 */
#include "game/race/game_over_ui.h"

#include "game/race/game_play.h"
#include "game/services/ad_manager.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/scene_fader.h"
#include "game/shell/sound_manager.h"

namespace game {

void GameOverUI::awake() {
  registerMethod("showCompleteGameOver", [this] { showCompleteGameOver(); });
  registerMethod("showAd", [this] { showAd(); });
  registerMethod("changeScene", [this] { changeScene(); });
  exposeField("roadsCrossed", roadsCrossed);
  exposeField("positionText", positionText);
  exposeField("videoImage", videoImage);
  exposeField("sponserPanelObject", sponserPanelObject);
}

void GameOverUI::onEnable() {
  anim = gameObject()->getComponent<pc::Animator>();
  if (anim) anim->play("GameOverAnimation");
  GamePlay* gp = GamePlay::instance;
  int total = GameManager::instance ? GameManager::instance->totalPlayers : 0;
  int roads = gp ? gp->roadCrossed : 0;
  int behind = gp ? gp->positionNumber : 0;
  if (roadsCrossed) roadsCrossed->text = "ROADS CROSSED: " + std::to_string(roads);
  // positionNumber counts the characters behind the player, so 20 in total with 5 behind reads
  // 15/20.
  if (positionText) positionText->text = "POSITION: " + std::to_string(total - behind) + "/" + std::to_string(total);
  if (engine().profile().getInt(PlayerPrefTag::revivalAdCount) <= 0) {
    if (videoImage) videoImage->gameObject()->setActive(true);
    if (gp) gp->reviveOfferOpened();
    startCoroutine("videoCoroutine", videoCoroutine());
  } else {
    if (videoImage) videoImage->gameObject()->setActive(false);
    invoke("showCompleteGameOver", tuning.completeDelay);
  }
}

pc::Routine GameOverUI::videoCoroutine() {
  if (!videoImage) co_return;
  videoImage->fillAmount = 1.f;
  for (;;) {
    co_await pc::waitForEndOfFrame();
    // The drain goes by frames, not seconds, and needs a gaugeStep above zero to end: 0.004 takes
    // about 250 frames.
    if (videoImage->fillAmount > 0.f)
      videoImage->fillAmount -= gaugeStep;
    else
      break;
  }
  GamePlay* gp = GamePlay::instance;
  // The results open here only if no revive was requested during the drain; otherwise GamePlay is
  // just told that the offer has run out.
  if (gp && !gp->reviveRequested())
    gp->showAllPlayerStatsAtGameOver();
  else if (gp)
    gp->reviveOfferExpired();
}

void GameOverUI::showCompleteGameOver() {
  if (GamePlay::instance) GamePlay::instance->showAllPlayerStatsAtGameOver();
}

void GameOverUI::onHomeButton() {
  if (GamePlay::instance) GamePlay::instance->isGameEndCompletely = true;
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
  sponserPanel();
}

void GameOverUI::sponserPanel() {
  if (sponserPanelObject) sponserPanelObject->setActive(true);
  // Both delays count from this call, so changeSceneDelay has to be the longer one for the advert
  // to come first.
  invoke("showAd", tuning.showAdDelay);
  invoke("changeScene", tuning.changeSceneDelay);
}

void GameOverUI::showAd() {
  if (AdManager::instance) AdManager::instance->ShowInterstitial();
}

void GameOverUI::changeScene() {
  if (SceneFader::instance) SceneFader::instance->EndScene(tuning.menuScene);
}

void GameOverUI::onContinueButton() {
  if (GamePlay::instance) GamePlay::instance->isGameEndCompletely = true;
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
  if (SceneFader::instance) SceneFader::instance->EndScene(tuning.raceScene);
}

}  // namespace game
