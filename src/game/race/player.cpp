/*
 * Walks the player's chicken forward while the pointer is held and back to currentStartPosition on
 * release, with a countdown that kills it when it stands idle too long. Trigger contacts drive the
 * rest: a new green belt moves the start point on and asks for more road, a car kills or is
 * absorbed by the shield, and pickups pay coins or start timed power-ups. Both kinds of death go
 * through death(), which hands the end of the race to the director; a revive comes back from the
 * director through resetPlayerAfterRevive().
 */
#include "game/race/player.h"

#include "game/progression/achievement_check.h"
#include "game/race/game_play.h"
#include "game/race/player_position.h"
#include "game/race/roads_manager.h"
#include "game/shell/game_manager.h"
#include "game/shell/game_tags.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/rank_tier.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {
SoundManager* sound() { return SoundManager::instance; }
GamePlay* director() { return GamePlay::instance; }
}  // namespace

void Player::awake() {
  // The invoke and cancelInvoke calls below refer to these methods by the same strings, so a name
  // has to be changed in both places.
  registerMethod("resetSpeed", [this] { resetSpeed(); });
  registerMethod("resetShield", [this] { resetShield(); });
  registerMethod("enableRB", [this] { enableRB(); });
  registerMethod("disableRB", [this] { disableRB(); });
  exposeField("speedPowerupObject", speedPowerupObject);
  exposeField("shieldParticleObject", shieldParticleObject);
  exposeField("crownsListObject", crownsListObject);
  exposeField("tempPositionObject", tempPositionObject);
  exposeField("cameraObject", cameraObject);
}

void Player::start() {
  isEnteringNewPoint = false;
  isDead = false;
  isLeftCamera = true;
  isMoving = false;
  playerRB = gameObject()->getComponent<pc::Rigidbody>();
  if (!playerAnim) playerAnim = gameObject()->getComponent<pc::Animator>();
  // The two points part later: currentStartPosition moves on with each new belt, while
  // spawnPointPosition stays as the origin of the score.
  currentStartPosition = spawnPointPosition = transform().position();
  // death() calls resetSpeed() even when no boost is running, so the speed to go back to must be
  // set from the start.
  previousMovementSpeed = movementSpeed;
  achievementCollectedCount = engine().profile().getInt(PlayerPrefTag::achievementCollectedCount);
  beginCountDown();
  enableRankCrowns();
}

// ------------------------------------------------------------------ input

void Player::update() {
  GamePlay* gp = director();
  bool over = gp && gp->issGameOver;
  auto& in = engine().input();
  if (in.pointerHeld() && !over) {
    // Runs once per press. The return walks must stop here, or they would go on moving the chicken
    // against the pointer.
    if (!isMoving) {
      isMoving = true;
      stopCountDown();
      if (gp) {
        gp->disableRedImage();
        gp->disableDarkRedImage();
      }
      stopCoroutine("moveBackCoroutine");
      stopCoroutine("moveForwardCoroutine");
      if (playerAnim) playerAnim->play("Walk");
      if (engine().profile().getInt(PlayerPrefTag::currentPlayer) <= tuning.lastVoicedCharacter && sound())
        sound()->playChickenSound();
    }
    transform().translate(pc::Vec3::forward() * (movementSpeed * engine().time().deltaTime()));
    // The chicken has reached the new start point, so the belt no longer counts as being entered.
    if (pc::distance(transform().position(), currentStartPosition) < tuning.enteredWindow) isEnteringNewPoint = false;
  } else if (!in.pointerHeld() && isMoving && !over) {
    isMoving = false;
    if (sound()) sound()->stopChickenSound();
    startReturnWalk();
  }
}

void Player::startReturnWalk() {
  // Walk towards wherever the start point lies. A release a hair short of a new belt's marker
  // (inside the 0.2 window, where isEnteringNewPoint is already cleared) still walks on to it
  // instead of walking away from it for ever.
  pc::Vec3 toStart = currentStartPosition - transform().position();
  // Chooses the walking direction. With the start point 0.5 in front and an arrival of 0.1, the
  // chicken walks forward; with the point behind it, or already within arrival, the backward walk
  // is used, which in the second case ends at once in the idle state.
  bool ahead = pc::dot(toStart, transform().forward()) > 0.f && toStart.length() > tuning.arrival;
  if (ahead)
    startCoroutine("moveForwardCoroutine", moveForwardCoroutine());
  else
    startCoroutine("moveBackCoroutine", moveBackCoroutine());
}

pc::Routine Player::moveBackCoroutine() { return returnWalk(false); }
pc::Routine Player::moveForwardCoroutine() { return returnWalk(true); }

pc::Routine Player::returnWalk(bool forward) {
  if (playerAnim) playerAnim->play(forward ? "Walk" : "WalkBack");
  pc::Transform& t = transform();
  // A press stops this coroutine at its await, so the lines after the loop run only when the walk
  // ends by itself.
  while (pc::distance(currentStartPosition, t.position()) > tuning.arrival) {
    pc::Vec3 dir = forward ? t.forward() : -t.forward();
    // Level with or past the point (a point off the walking line): walking on would only lead away.
    if (pc::dot(currentStartPosition - t.position(), dir) <= 0.f) break;
    // Whole steps: the walk ends within the arrival window, not snapped onto the point.
    t.setPosition(t.position() + dir * (movementSpeed * engine().time().fixedDeltaTime()));
    co_await pc::waitForFixedUpdate();
  }
  // update() clears this flag only while the pointer is held, so a forward walk that finishes the
  // entry has to clear it here.
  if (forward) isEnteringNewPoint = false;
  if (playerAnim) playerAnim->play("Idle");
  // The idle clock starts only now, so the time spent walking back is not counted as idling.
  beginCountDown();
}

// ------------------------------------------------------------------ idle countdown

void Player::beginCountDown() {
  // Two countdowns running together would both lower countDownTimer and kill the chicken too
  // early.
  stopCountDown();
  countDownCoroutine = startCoroutine("startCountDownTimerCoroutine", startCountDownTimerCoroutine());
}

void Player::stopCountDown() {
  if (countDownCoroutine) stopCoroutine(countDownCoroutine);
  countDownCoroutine = {};
}

pc::Routine Player::startCountDownTimerCoroutine() {
  // The first pass lowers the timer without waiting. With idleSeconds 10 and warningAt 3, the
  // warning comes after 6 seconds and death after 10.
  countDownTimer = tuning.idleSeconds;
  if (director()) director()->enableRedImage();
  for (;;) {
    if (countDownTimer <= 0) {
      // Set before death(), because both death() and the director's gameOverRoutine choose their
      // path by it.
      if (director()) director()->isStaticDeath = true;
      // Cleared first because death() calls stopCountDown(), which would otherwise stop the very
      // coroutine that is running.
      countDownCoroutine = {};
      death();
      co_return;
    }
    --countDownTimer;
    if (countDownTimer == tuning.warningAt) {
      if (sound()) sound()->playHeartBeatSound();
      if (director()) director()->enableDardRedImage();
    }
    co_await pc::waitForSeconds(1.f);
  }
}

// ------------------------------------------------------------------ contacts

void Player::onTriggerEnter(pc::Collider& other) {
  pc::GameObject* obj = other.gameObject();
  GamePlay* gp = director();
  if (obj->compareTag(GameTags::greenBelt)) {
    // The marker is found by its place in the scene tree: the first child of the third child of
    // the trigger's parent. Reordering those children breaks the lookup.
    pc::Transform* belt = obj->transform().parent();
    pc::Transform* holder = belt ? belt->getChild(2) : nullptr;
    pc::Transform* marker = holder && holder->childCount() > 0 ? holder->getChild(0) : nullptr;
    auto* pos = marker ? marker->gameObject()->getComponent<PlayerPosition>() : nullptr;
    if (pos) {
      tempPositionObject = marker->gameObject();
      // Each belt counts once; walking back over it adds no road and does not move the start
      // point.
      if (!pos->isEntered) {
        if (cameraAnimator) cameraAnimator->play(isLeftCamera ? "CameraAnimation" : "CameraAnimationBack");
        // The camera changes sides with each new belt, and death() uses the side to choose where
        // the chicken is flung.
        isLeftCamera = !isLeftCamera;
        isEnteringNewPoint = true;
        if (RoadsManager::instance) RoadsManager::instance->spawnRoadAndGreenBelt();
        if (gp) gp->increamentRoad();
        // From now on a release walks the chicken to this marker, and a revive puts it here.
        currentStartPosition = marker->position();
        pos->isEntered = true;
      }
    }
  }
  if (obj->compareTag(GameTags::car)) {
    if (gp && gp->isUsingShieldPowerup) {
      if (shieldParticleObject) shieldParticleObject->setActive(false);
      // The shield is spent on one car, so its timer must go too. With 10-second shields, one
      // taken at 0 s and hit at 3 s would otherwise still fire at 10 s and cut short a new one
      // taken at 5 s.
      cancelInvoke("resetShield");
      engine().destroy(obj);
      gp->isUsingShieldPowerup = false;
      gp->disableShieldImage();
      if (blastParticleObject) engine().instantiate(blastParticleObject, transform().position() + pc::Vec3{0, 1, 0});
      if (sound()) sound()->playBlastSound();
      checkShieldKillAchievements(engine().profile());
    } else if (!isDead) {
      // Set before death() so that further car contacts do nothing until a revive clears it.
      isDead = true;
      death();
    }
  }
  if (obj->compareTag(GameTags::coin)) {
    if (sound()) sound()->playAchievementSound();
    if (gp) gp->increamentCoins();
  }
  if (obj->compareTag(GameTags::speedPowerup)) {
    engine().destroy(obj);
    // A pickup taken during a boost is used up without effect. Boosting twice would save the
    // raised speed as the normal one: at speed 4 and factor 2, the second boost would save 8, and
    // resetSpeed() would return to 8 instead of 4.
    if (gp && !gp->isUsingSpeedPowerup) {
      gp->isUsingSpeedPowerup = true;
      speedPowerUp();
    }
  }
  if (obj->compareTag(GameTags::shield)) {
    if (gp && !gp->isUsingShieldPowerup) shieldPowerUp();
  }
}

// ------------------------------------------------------------------ power-ups

void Player::speedPowerUp() {
  if (sound()) sound()->playAchievementSound();
  onSpeedPowerup();
  positionBeforeSpeedPowerup = transform().position();
  if (speedPowerupObject) speedPowerupObject->setActive(true);
  invoke("resetSpeed", tuning.powerupSeconds);
}

void Player::onSpeedPowerup() {
  if (particles) engine().instantiate(particles, transform().position() + pc::Vec3{0, 0, 0.5f});
  if (director()) director()->startPowerupImage();
  previousMovementSpeed = movementSpeed;
  movementSpeed = movementSpeed * tuning.boostFactor;
}

void Player::resetSpeed() {
  positionAfterSpeedPowerup = transform().position();
  if (speedPowerupObject) speedPowerupObject->setActive(false);
  if (director()) {
    director()->isUsingSpeedPowerup = false;
    director()->stopPowerupImage();
  }
  movementSpeed = previousMovementSpeed;
  tempDistance = pc::distance(positionAfterSpeedPowerup, positionBeforeSpeedPowerup);
  auto& prof = engine().profile();
  prof.setFloat(PlayerPrefTag::distanceTravelled, prof.getFloat(PlayerPrefTag::distanceTravelled) + tempDistance);
}

void Player::shieldPowerUp() {
  if (shieldParticleObject) shieldParticleObject->setActive(true);
  GamePlay* gp = director();
  if (gp) gp->isPowerupAvailable = false;
  if (sound()) sound()->playAchievementSound();
  if (gp) {
    // While this is set, onTriggerEnter lets a car hit destroy the car instead of the chicken.
    gp->isUsingShieldPowerup = true;
    gp->enableShieldImage();
  }
  invoke("resetShield", tuning.powerupSeconds);
}

void Player::resetShield() {
  if (shieldParticleObject) shieldParticleObject->setActive(false);
  if (director()) {
    director()->isUsingShieldPowerup = false;
    director()->disableShieldImage();
  }
}

// ------------------------------------------------------------------ death and revive

void Player::death() {
  GamePlay* gp = director();
  if (sound()) sound()->stopChickenSound();
  if (gp) gp->onGameOver();
  // Either return walk may be under way when a car hits, and it would keep moving the dead chicken
  // and then start a new countdown.
  stopCoroutine("moveBackCoroutine");
  stopCoroutine("moveForwardCoroutine");
  if (gp) gp->disableShieldImage();
  stopCountDown();
  if (playerAnim) playerAnim->play("Die");
  if (gp) gp->issGameOver = true;
  if (cameraAnimator) cameraAnimator->setEnabled(false);
  if (speedPowerupObject) speedPowerupObject->setActive(false);
  if (shieldParticleObject) shieldParticleObject->setActive(false);
  // Detached before the fling, since the camera's position is the target and would otherwise move
  // along with the chicken.
  if (gp) gp->unParentCameraObject();
  cameraObject = engine().findWithTag(GameTags::camera);
  // Kept for the revive, as the fall under physics may turn the body.
  rotationBeforeDeath = transform().rotation();
  resetSpeed();
  // An idle death ends here: the chicken stays where it stood, without fling or fall.
  if (gp && gp->isStaticDeath) return;
  // Timed to the length of the tween below, so physics takes over when the fling ends, and
  // disableRB stops the fall after fallSeconds.
  invoke("enableRB", tuning.flingSeconds);
  if (cameraObject) {
    pc::Vec3 target = cameraObject->transform().position();
    target.x += isLeftCamera ? tuning.flingLeftX : tuning.flingRightX;
    pc::tweenMoveTo(*gameObject(), target, tuning.flingSeconds);
  }
}

void Player::enableRB() {
  if (!playerRB) return;
  // The fall starts from rest, whatever velocity the body had before.
  playerRB->velocity = {};
  playerRB->isKinematic = false;
  playerRB->useGravity = true;
  invoke("disableRB", tuning.fallSeconds);
}

void Player::disableRB() {
  if (!playerRB) return;
  playerRB->isKinematic = true;
  playerRB->useGravity = false;
}

void Player::resetPlayerAfterRevive() {
  // The revive may arrive during the fling or the fall, so physics and tweens are stopped before
  // the chicken is placed; a tween still running would pull it away from the start point.
  if (playerRB) {
    playerRB->isKinematic = true;
    playerRB->useGravity = false;
    playerRB->velocity = {};
  }
  pc::cancelTweens(*gameObject());
  if (playerAnim) playerAnim->play("Idle");
  isDead = isMoving = isEnteringNewPoint = false;
  transform().setPosition(currentStartPosition);
  transform().setRotation(rotationBeforeDeath);
  beginCountDown();
  // Comes after the chicken has been moved, because the remembered camera spot travels with it.
  if (director()) director()->setCameraToPlayerAfterRevive();
}

float Player::distanceFromSpawnPoint() const {
  return pc::distance(spawnPointPosition, transform().position()) * static_cast<float>(achievementCollectedCount);
}

// ------------------------------------------------------------------ crowns

void Player::enableRankCrowns() {
  if (!crownsListObject || !GameManager::instance) return;
  // A rank whose index falls outside the crown list shows no crown.
  int tier = rankCrownIndex(GameManager::instance->playerRank);
  if (tier >= 0 && tier < crownsListObject->transform().childCount())
    crownsListObject->transform().getChild(tier)->gameObject()->setActive(true);
}

// Place 1 lights index 0. A place of 0, or one beyond the list, matches no index and hides them
// all.
void Player::enableCrown(int positionNumber) {
  // Only the crown for this place shows; crowns already right are left alone.
  for (size_t i = 0; i < crownsObject.size(); ++i)
    crownsObject[i]->setActive(static_cast<int>(i) == positionNumber - 1);
}

void Player::disableCrown() {
  for (auto* c : crownsObject) c->setActive(false);
}

}  // namespace game
