/*
 * Runs a human chicken on both sides of the network. On the owner's copy, update() streams the
 * placement, then turns a held pointer into forward movement and a release into a walk back to
 * currentStartPosition; standing still runs an idle countdown that ends in staticDeath(). Trigger
 * contacts move the start point, give coins or speed, or lead to death(). Animations, roads and
 * distance leave through send() and the director, while other copies just follow the streamed
 * pose. Movement, return walk and countdown exclude each other: starting to move stops the other
 * two, and a finished walk starts a new countdown.
 */
#include "game/online/player_multiplayer.h"

#include "game/online/game_play_multiplayer.h"
#include "game/online/mp_match.h"
#include "game/online/mp_ui_manager.h"
#include "game/race/player_position.h"
#include "game/shell/game_tags.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/rank_tier.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {
constexpr float kEnteredWindow = 0.2f;  // closer than this to the start point clears isEnteringNewPoint
constexpr float kArrival = 0.1f;        // a return walk rests within this of the start point
constexpr float kReportDelay = 3.f, kReportRate = 0.1f;
constexpr float kBoostFactor = 1.5f;
constexpr float kBoostSeconds = 5.f;
constexpr float kFallDelay = 1.f;
constexpr float kFlingSeconds = 0.5f;
constexpr float kFlingLeftX = 1.5f, kFlingRightX = -2.75f;
// Character numbers up to and including this one have the walking sound.
constexpr int kLastVoicedCharacter = 8;
constexpr pc::Vec3 kBoostScale{0.75f, 0.75f, 0.75f};
GamePlayMultiplayer* director() { return GamePlayMultiplayer::instance; }
UIManager* ui() { return UIManager::instance; }
SoundManager* sound() { return SoundManager::instance; }
}  // namespace

void PlayerMultiplayer::awake() {
  // These names must match the strings given to invoke() and invokeRepeating() below.
  registerMethod("distanceFromSpawnPoint", [this] { distanceFromSpawnPoint(); });
  registerMethod("resetSpeed", [this] { resetSpeed(); });
  registerMethod("enableRB", [this] { enableRB(); });
  exposeField("crownsListObject", crownsListObject);
  exposeField("cameraObject", cameraObject);
}

void PlayerMultiplayer::start() {
  if (!playerAnim) playerAnim = gameObject()->getComponent<pc::Animator>();
  playerRB = gameObject()->getComponent<pc::Rigidbody>();
  // Whatever follows belongs to the owner alone, so isMine has to be set before start() runs. The
  // animator and the body are fetched first because the other copies play animations too.
  if (!isMine) return;
  // Opens onTriggerEnter(): a contact that came before this point would work with a start position
  // not yet set.
  ownerStarted_ = true;
  if (pc::GameObject* cam = engine().findWithTag(GameTags::camera)) {
    cameraAnimator = cam->getComponent<pc::Animator>();
    if (cameraAnimator) cameraAnimator->setEnabled(true);
  }
  isEnteringNewPoint = isDead = isMoving = false;
  isLeftCamera = true;
  currentStartPosition = spawnPointPosition = transform().position();
  // Gives resetSpeed() a valid speed even when no power-up was taken.
  previousMovementSpeed = movementSpeed;
  invokeRepeating("distanceFromSpawnPoint", kReportDelay, kReportRate);
  beginCountDown();
}

// ------------------------------------------------------------------ every frame

void PlayerMultiplayer::update() {
  if (!isMine) return followOwner();
  // Comes before the game-start and death checks, so the others also see the chicken waiting at
  // the start and being flung after a hit.
  streamPlacement();
  GamePlayMultiplayer* gp = director();
  if (!gp || !gp->isGameStart || isDead) return;
  auto& in = engine().input();
  if (in.pointerHeld()) {
    // This block runs once per press, on the change from standing to moving, so the message and
    // the sound are not repeated each frame.
    if (!isMoving) {
      isMoving = true;
      stopCountDown();
      if (ui()) {
        ui()->disableRedImage();
        ui()->disableDarkRedImage();
      }
      // The walk is cut off before its last lines, so it cannot start an idle countdown while the
      // chicken is moving.
      stopCoroutine("moveBackCoroutine");
      stopCoroutine("moveForwardCoroutine");
      send("playAnimation", 1);
      if (engine().profile().getInt(PlayerPrefTag::currentPlayer) <= kLastVoicedCharacter && sound())
        sound()->playChickenSound();
    }
    transform().translate(pc::Vec3::forward() * (movementSpeed * engine().time().deltaTime()));
    if (pc::distance(transform().position(), currentStartPosition) < kEnteredWindow) isEnteringNewPoint = false;
  } else if (isMoving) {
    // Reached once per release; later frames without a press find isMoving false and leave the
    // return walk alone.
    isMoving = false;
    if (sound()) sound()->stopChickenSound();
    startReturnWalk();
  }
}

void PlayerMultiplayer::streamPlacement() {
  pc::net::Client* c = mpClient(engine());
  if (!c || viewId == 0) return;
  pc::Vec3 p = transform().position();
  pc::Quat q = transform().rotation();
  c->setPlacement(viewId, {p.x, p.y, p.z}, {q.x, q.y, q.z, q.w});
}

void PlayerMultiplayer::followOwner() {
  pc::net::Client* c = mpClient(engine());
  // A view id of 0 means no view was given. The pose is asked for only while the client still
  // knows the object, otherwise the chicken stays where it was.
  if (!c || viewId == 0 || !c->object(viewId)) return;
  pc::net::Pose pose = c->smoothedPlacement(viewId, mpNow(engine()));
  transform().setPosition({pose.position.x, pose.position.y, pose.position.z});
  transform().setRotation({pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w});
}

void PlayerMultiplayer::send(const char* method, int arg) {
  if (!director() || playerNumber < 0) return;
  // Compared as a string, since comparing the pointers would compare addresses. Only playAnimation
  // carries arg; for other methods it is dropped, as with the 0 sent with increamentRoad. In this
  // class 1 goes out for walking forward, 2 for walking back, 0 for coming to rest and 3 for
  // dying.
  if (std::string(method) == "playAnimation")
    director()->sendRace(method, {playerNumber, arg});
  else
    director()->sendRace(method, {playerNumber});
}

// ------------------------------------------------------------------ return walks

void PlayerMultiplayer::startReturnWalk() {
  // Walk towards wherever the start point lies: a release a hair short of a newly reached
  // marker (inside the 0.2 window, where isEnteringNewPoint is already cleared) walks on to
  // it rather than away from it for ever.
  pc::Vec3 toStart = currentStartPosition - transform().position();
  // Within kArrival the direction no longer matters: the back walk is chosen, its loop ends at
  // once and the chicken goes to rest.
  bool ahead = pc::dot(toStart, transform().forward()) > 0.f && toStart.length() > kArrival;
  if (ahead)
    startCoroutine("moveForwardCoroutine", moveForwardCoroutine());
  else
    startCoroutine("moveBackCoroutine", moveBackCoroutine());
}

// Two named wrappers around one body, because the walks are started and stopped by these names.
pc::Routine PlayerMultiplayer::moveBackCoroutine() { return returnWalk(false); }
pc::Routine PlayerMultiplayer::moveForwardCoroutine() { return returnWalk(true); }

pc::Routine PlayerMultiplayer::returnWalk(bool forward) {
  send("playAnimation", forward ? 1 : 2);
  pc::Transform& t = transform();
  // At speed 6 and a fixed step of 0.02 s, each move is 0.12 units. The resting zone reaches 0.1
  // to either side of the point, 0.2 across, so such a step cannot jump over it on a straight
  // line.
  while (pc::distance(currentStartPosition, t.position()) > kArrival) {
    pc::Vec3 dir = forward ? t.forward() : -t.forward();
    // Level with or past the point (a point off the walking line): walking on would only lead away.
    if (pc::dot(currentStartPosition - t.position(), dir) <= 0.f) break;
    t.setPosition(t.position() + dir * (movementSpeed * engine().time().fixedDeltaTime()));
    co_await pc::waitForFixedUpdate();
  }
  if (forward) isEnteringNewPoint = false;
  send("playAnimation", 0);
  // Both walks end with a new idle countdown: a chicken left standing after a forward walk
  // would otherwise never die, and the race, which ends when every human has finished, would
  // never end for anyone.
  countDownTimer = kIdleSeconds;
  beginCountDown();
}

// ------------------------------------------------------------------ idle countdown

void PlayerMultiplayer::beginCountDown() {
  // Ends any countdown still running, so two can never count the same timer down together.
  stopCountDown();
  countDownCoroutine = startCoroutine("startCountDownTimerCoroutine", startCountDownTimerCoroutine());
}

void PlayerMultiplayer::stopCountDown() {
  if (countDownCoroutine) stopCoroutine(countDownCoroutine);
  countDownCoroutine = {};
}

// With 15 as the start value the red image shows after 3 s, the dark warning when the count stands
// at 6, which is 3 + 9 = 12 s in, and death follows at 3 + 15 = 18 s. Pressing the pointer stops
// the routine before that.
pc::Routine PlayerMultiplayer::startCountDownTimerCoroutine() {
  countDownTimer = kIdleSeconds;
  co_await pc::waitForSeconds(kIdleGrace);
  if (ui()) ui()->enableRedImage();
  for (;;) {
    if (countDownTimer <= 0) {
      // The routine is about to end by itself, so the handle is cleared first and a later
      // stopCountDown() has nothing to stop.
      countDownCoroutine = {};
      staticDeath();
      co_return;
    }
    // before holds the value ahead of the decrement: the warning test sees 6 while the timer
    // already says 5.
    int before = countDownTimer--;
    if (before == kWarningFrom && ui()) ui()->enableDardRedImage();
    co_await pc::waitForSeconds(1.f);
  }
}

// ------------------------------------------------------------------ contacts

void PlayerMultiplayer::onTriggerEnter(pc::Collider& other) {
  if (!isMine || !ownerStarted_) return;
  pc::GameObject* obj = other.gameObject();
  if (obj->compareTag(GameTags::greenBelt)) {
    pc::Transform* belt = obj->transform().parent();
    pc::Transform* holder = belt ? belt->getChild(2) : nullptr;
    // The belt's parent keeps its markers under child 2, one per player number. The range check
    // covers a chicken without a number (-1) and a belt with fewer markers than players.
    pc::Transform* marker =
        holder && playerNumber >= 0 && playerNumber < holder->childCount() ? holder->getChild(playerNumber) : nullptr;
    auto* pos = marker ? marker->gameObject()->getComponent<PlayerPosition>() : nullptr;
    // isEntered makes a marker count once, so walking back over the same belt adds no second road.
    if (pos && !pos->isEntered) {
      tempPositionObject = marker->gameObject();
      // The two clips alternate: the first belt plays CameraAnimation, the next
      // CameraAnimationBack. isLeftCamera also decides later which way death() flings the chicken.
      if (cameraAnimator) cameraAnimator->play(isLeftCamera ? "CameraAnimation" : "CameraAnimationBack");
      isLeftCamera = !isLeftCamera;
      isEnteringNewPoint = true;
      send("increamentRoad", 0);
      // From here a release leads to this marker. The chicken usually touches the belt before
      // reaching it, which is why startReturnWalk() can choose to walk forward.
      currentStartPosition = marker->position();
      pos->isEntered = true;
    }
  } else if (obj->compareTag(GameTags::car)) {
    if (!isDead) {
      // Set before death(), so touching another car during the fling does not start the death
      // again.
      isDead = true;
      death();
    }
  } else if (obj->compareTag(GameTags::coin)) {
    engine().destroy(obj);
    if (sound()) sound()->playAchievementSound();
    auto& prof = engine().profile();
    // Each coin adds 100 to the total in the profile at once, without waiting for the race to end.
    prof.setInt(PlayerPrefTag::totalCoins, prof.getInt(PlayerPrefTag::totalCoins) + 100);
    if (ui()) ui()->showCoinsIncreament();
  } else if (obj->compareTag(GameTags::speedPowerup)) {
    if (sound()) sound()->playAchievementSound();
    engine().destroy(obj);
    onSpeedPowerup();
    invoke("resetSpeed", kBoostSeconds);
  }
}

void PlayerMultiplayer::onSpeedPowerup() {
  // Saved before the multiplication: from the normal 6 the boost gives 9, and resetSpeed() goes
  // back to the stored 6.
  previousMovementSpeed = movementSpeed;
  if (pc::Transform* first = transform().getChild(0)) first->setLocalScale(kBoostScale);
  movementSpeed *= kBoostFactor;
}

void PlayerMultiplayer::resetSpeed() {
  movementSpeed = previousMovementSpeed;
  if (pc::Transform* first = transform().getChild(0)) first->setLocalScale(pc::Vec3::one());
}

// ------------------------------------------------------------------ deaths

void PlayerMultiplayer::death() {
  // Ends the distance reports and any pending speed reset. It must stay ahead of the
  // invoke("enableRB") below, which it would otherwise cancel as well.
  cancelInvoke();
  if (sound()) {
    sound()->stopChickenSound();
    sound()->playGameOverSound();
  }
  if (ui()) ui()->showPlayerGameOver(playerNumber);
  // The fling takes 0.5 s and the body is released after 1 s, so gravity does not pull against the
  // tween.
  invoke("enableRB", kFallDelay);
  stopCoroutine("moveBackCoroutine");
  stopCoroutine("moveForwardCoroutine");
  stopCountDown();
  send("playAnimation", 3);
  if (cameraAnimator) cameraAnimator->setEnabled(false);
  if (director()) director()->unParentCameraObject();
  cameraObject = engine().findWithTag(GameTags::camera);
  if (cameraObject) {
    pc::Vec3 target = cameraObject->transform().position();
    // The target is the camera's own position, moved sideways by 1.5 or -2.75 depending on which
    // camera side is next.
    target.x += isLeftCamera ? kFlingLeftX : kFlingRightX;
    pc::tweenMoveTo(*gameObject(), target, kFlingSeconds);
  }
}

// The idle death: the chicken dies where it stands, with no fling and no falling body. It is
// called from inside the countdown routine, which ends itself, so stopCountDown() is not needed
// here.
void PlayerMultiplayer::staticDeath() {
  isDead = true;
  if (sound()) sound()->stopChickenSound();
  // Tells the director that this death came from standing still; death() leaves the flag alone.
  if (director()) director()->isStaticDeath = true;
  if (sound()) sound()->playGameOverSound();
  if (ui()) ui()->showPlayerGameOver(playerNumber);
  stopCoroutine("moveBackCoroutine");
  stopCoroutine("moveForwardCoroutine");
  send("playAnimation", 3);
  if (cameraAnimator) cameraAnimator->setEnabled(false);
  if (director()) director()->unParentCameraObject();
  cameraObject = engine().findWithTag(GameTags::camera);
}

void PlayerMultiplayer::enableRB() {
  if (!playerRB) return;
  // Clearing the velocity first lets the chicken fall from rest once gravity takes over.
  playerRB->velocity = {};
  playerRB->isKinematic = false;
  playerRB->useGravity = true;
}

// ------------------------------------------------------------------ distance

void PlayerMultiplayer::calculateDistance() { invokeRepeating("distanceFromSpawnPoint", kReportDelay, kReportRate); }

// A straight line from the spawn point and not the length of the path, so walking back lowers it.
// The const_cast is there because transform() is not const.
float PlayerMultiplayer::distanceNow() const {
  return pc::distance(spawnPointPosition, const_cast<PlayerMultiplayer*>(this)->transform().position());
}

void PlayerMultiplayer::distanceFromSpawnPoint() {
  // Without a director or an entry number there is nobody to send to or to report for, so this
  // tick is skipped and the next one tries again.
  if (!director() || playerNumber < 0) return;
  director()->sendRace("updatePlayerDistance", {playerNumber, distanceNow()});
}

// ------------------------------------------------------------------ animations and crowns

void PlayerMultiplayer::playIdleAnimation() {
  if (playerAnim) playerAnim->play("Idle");
}
void PlayerMultiplayer::playWalkAnimation() {
  if (playerAnim) playerAnim->play("Walk");
}
void PlayerMultiplayer::playWalkBackAnimation() {
  if (playerAnim) playerAnim->play("WalkBack");
}
void PlayerMultiplayer::playDieAnimation() {
  if (playerAnim) playerAnim->play("Die");
}

// Positions count from 1: position 1 lights crown 0 and turns the others off. A number outside the
// list, such as 0, turns all of them off.
void PlayerMultiplayer::enableCrown(int positionNumber) {
  for (size_t i = 0; i < crownsObject.size(); ++i)
    crownsObject[i]->setActive(static_cast<int>(i) == positionNumber - 1);
}

void PlayerMultiplayer::disableCrown() {
  for (auto* c : crownsObject) c->setActive(false);
}

void PlayerMultiplayer::enableRankCrown(int crownNumber) {
  if (!crownsListObject) return;
  int tier = rankCrownIndex(crownNumber);
  // The tier is checked at both ends because it is used as a child index. Other rank crowns are
  // not switched off here.
  if (tier >= 0 && tier < crownsListObject->transform().childCount())
    crownsListObject->transform().getChild(tier)->gameObject()->setActive(true);
}

pc::Label* PlayerMultiplayer::nameLabel() const {
  pc::Transform& t = const_cast<PlayerMultiplayer*>(this)->transform();
  pc::Transform* a = t.getChild(3);
  // Each level is tested before the next is read, so a model built differently gives null instead
  // of a bad access.
  pc::Transform* b = a && a->childCount() > 0 ? a->getChild(0) : nullptr;
  pc::Transform* c = b && b->childCount() > 0 ? b->getChild(0) : nullptr;
  return c ? c->gameObject()->getComponent<pc::Label>() : nullptr;
}

}  // namespace game
