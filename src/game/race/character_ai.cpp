/*
 * Runs one AI chicken as a chain of coroutines: each forward step, once finished, sets the next
 * end point and starts another. A warning sets isWandering, which pauses the step while two
 * further coroutines take the chicken back and then return it to where it was warned. Holds work
 * by game time and pause walking without ending a coroutine. Cars write their forecasts into a
 * per-step buffer that is read one physics step later. However it is caused, death passes through
 * one function that stops the coroutines and timers and reports the result.
 */
#include "game/race/character_ai.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "game/race/game_play.h"
#include "game/race/roads_manager.h"
#include "game/shell/game_manager.h"
#include "game/shell/game_tags.h"
#include "game/shell/sound_manager.h"

namespace game {

void CharacterAI::awake() {
  registerMethod("tryDeath", [this] { tryDeath(); });
  registerMethod("sendDistanceToCharactersList", [this] { sendDistanceToCharactersList(); });
  registerMethod("sendDistanceToMultiplayerCharactersList", [this] { sendDistanceToMultiplayerCharactersList(); });
  exposeField("crownsListObject", crownsListObject);
}

void CharacterAI::start() {
  gameStartMovement = isDead = isWandering = false;
  anim = gameObject()->getComponent<pc::Animator>();
  enableCrown();
  characterSpeed = engine().random().range(tuning.speedMin, tuning.speedMax);
  spawnPointPosition = transform().position();
  // The step's end point is held as a position; no marker object is needed for it.
  destinationObject = nullptr;
  forwardPosition = spawnPointPosition;
  // Walking forward lowers z, so a step's end point is the current position minus the step length.
  destination_ = spawnPointPosition - pc::Vec3{0, 0, tuning.firstStep};
  multiplayer_ = multiplayerHooks && GameManager::instance && GameManager::instance->isMultiplayerGame;
  // Offline the first step starts at once. Online it waits until update() sees the race start, and
  // distance is reported ten times a second instead of once.
  if (!multiplayer_) {
    setUpdateAsleep(true);  // its update only follows the online race
    startForwardStep();
    invokeRepeating("sendDistanceToCharactersList", 2.f, 1.f);
  } else {
    invokeRepeating("sendDistanceToMultiplayerCharactersList", 3.f, 0.1f);
  }
  invoke("tryDeath", static_cast<float>(engine().random().range(tuning.deathMin, tuning.deathMax)));
}

void CharacterAI::update() {
  if (!multiplayer_ || !multiplayerHooks) return;
  if (multiplayerHooks->isGameStart() && !gameStartMovement) {
    gameStartMovement = true;
    startForwardStep();
  }
  if (multiplayerHooks->isGameEnded() && !isDead) death();
}

void CharacterAI::startForwardStep() {
  moveForwardSafelyIEnumerator = startCoroutine("MoveForwardSafelyCoroutine",
                                                MoveForwardSafelyCoroutine(gameObject(), destination_, characterSpeed));
}

pc::Routine CharacterAI::MoveForwardSafelyCoroutine(pc::GameObject* objectToMove, pc::Vec3 end, float speed) {
  if (anim) anim->play("Walk");
  walking_ = true;
  pc::Transform& t = objectToMove->transform();
  // The loop tests against `end`, not the shortened target below, so a chicken waiting at the
  // strip's end stays in this step until the strip grows.
  while (!(t.position() == end)) {
    // Paused while backing off or held: the step resumes towards the same end point afterwards.
    // Offline it never leads past the laid strip's end: the chicken waits there, as a player
    // would, for the next road to be laid.
    // Standing (held, or at the strip's end) it plays its idle state.
    pc::Vec3 to = end;
    // The larger z is the nearer one: with an end at z -12 and the strip ending at -10, the
    // chicken walks to -10 and waits there.
    if (!multiplayer_ && RoadsManager::instance) to.z = std::max(to.z, RoadsManager::instance->stripEndZ());
    if (!isWandering) {
      pc::Vec3 at = t.position();
      pc::Vec3 next = held() ? at : pc::moveTowards(at, to, speed * engine().time().deltaTime());
      walkAnimation(!(next == at));
      t.setPosition(next);
    }
    co_await pc::waitForEndOfFrame();
  }
  // Measured from the point just reached, so successive steps join without a gap.
  destination_ = t.position() - pc::Vec3{0, 0, tuning.nextStep};
  startForwardStep();
}

// Straight-line time at full walking speed to the step's end; holds and back-offs are not counted.
float CharacterAI::timeToReachDestination() {
  destinationDistance = pc::distance(transform().position(), destination_);
  return destinationDistance / characterSpeed;
}

// A warning during a back-off or return is ignored, so forwardPosition stays the point where the
// first one interrupted the walk. The forward step's coroutine keeps running but does not move the
// chicken while isWandering is set.
void CharacterAI::wanderCharacter() {
  if (isWandering || isDead) return;
  isWandering = true;
  forwardPosition = transform().position();
  backwardPosition = forwardPosition + pc::Vec3{0, 0, tuning.backOff};
  wanderIEnumeratorBackward = startCoroutine(
      "WanderCoroutineBackward",
      WanderCoroutineBackward(gameObject(), backwardPosition, characterSpeed * tuning.backOffSpeedFactor));
}

pc::Routine CharacterAI::WanderCoroutineBackward(pc::GameObject* objectToMove, pc::Vec3 end, float speed) {
  if (anim) anim->play("WalkBack");
  walking_ = true;  // not idle; the return ends walking
  wander_ = Wander::back;
  pc::Transform& t = objectToMove->transform();
  // The walk back does not look at held(); a hold set meanwhile takes effect on the return.
  while (pc::distance(t.position(), end) > tuning.wanderArrival) {
    t.setPosition(pc::moveTowards(t.position(), end, speed * engine().time().deltaTime()));
    co_await pc::waitForEndOfFrame();
  }
  wanderIEnumeratorForward =
      startCoroutine("WanderCoroutineForward", WanderCoroutineForward(objectToMove, forwardPosition, characterSpeed));
}

pc::Routine CharacterAI::WanderCoroutineForward(pc::GameObject* objectToMove, pc::Vec3 end, float speed) {
  if (anim) anim->play("Walk");
  wander_ = Wander::forward;
  pc::Transform& t = objectToMove->transform();
  walking_ = true;
  while (pc::distance(t.position(), end) > tuning.wanderArrival) {
    walkAnimation(!held());
    if (!held()) t.setPosition(pc::moveTowards(t.position(), end, speed * engine().time().deltaTime()));
    co_await pc::waitForEndOfFrame();
  }
  walkAnimation(true);
  wander_ = Wander::none;
  // Clearing this lets the waiting forward step move the chicken again, towards its unchanged end
  // point.
  isWandering = false;
}

// walking_ mirrors the state last played, so the animator is called only on a change. Code that
// plays a walking state directly must set walking_ as well.
void CharacterAI::walkAnimation(bool walking) {
  if (walking == walking_) return;
  walking_ = walking;
  if (anim) anim->play(walking ? "Walk" : "Idle");
}

float CharacterAI::timeToResume() const {
  if (isDead || characterSpeed <= 0) return 0;
  // An expired hold, or the initial -1, would give a negative time, hence the floor at 0.
  if (wander_ != Wander::back) return std::max(0.f, static_cast<float>(holdUntil_ - engine().time().time()));
  pc::Vec3 at = const_cast<CharacterAI*>(this)->transform().position();
  // The rest of the way back at the slower speed, then the whole return at walking speed. With
  // speed 2, factor 0.5, 1 unit left and a 3 unit return, that is 1/1 + 3/2 = 2.5 seconds.
  return pc::distance(at, backwardPosition) / (characterSpeed * tuning.backOffSpeedFactor) +
         pc::distance(backwardPosition, forwardPosition) / characterSpeed;
}

pc::Vec3 CharacterAI::walkOnFrom() const {
  return wander_ == Wander::back ? forwardPosition : const_cast<CharacterAI*>(this)->transform().position();
}

void CharacterAI::holdUntil(double until) {
  if (!isDead) holdUntil_ = std::max(holdUntil_, until);
}

bool CharacterAI::held() const { return engine().time().time() < holdUntil_; }

// Keeps the earliest meeting and the earliest one at a different z. Adding (5 s, z 10) and then (3
// s, z 20) leaves 3 first and 5 second; a further (4 s, z 10) lowers the second to 4.
void CharacterAI::Foresight::addWalkHit(double at, float z) {
  if (at < walkHit) {
    if (z != walkHitZ) {
      walkHit2 = walkHit;
      walkHit2Z = walkHitZ;
    }
    walkHit = at;
    walkHitZ = z;
  } else if (z != walkHitZ && at < walkHit2) {
    walkHit2 = at;
    walkHit2Z = z;
  }
}

double CharacterAI::Foresight::walkHitAwayFrom(float z, float* hitZ) const {
  constexpr float kSameLane = 0.5f;
  // Cars within 0.5 in z count as the same lane. With meetings at 3 s (z 20) and 5 s (z 10),
  // asking away from z 20 gives 5, and away from z 10 gives 3.
  if (walkHit < kNever && std::abs(walkHitZ - z) > kSameLane) {
    if (hitZ) *hitZ = walkHitZ;
    return walkHit;
  }
  if (walkHit2 < kNever && std::abs(walkHit2Z - z) > kSameLane) {
    if (hitZ) *hitZ = walkHit2Z;
    return walkHit2;
  }
  return kNever;
}

// The first call in a new step moves the finished forecast to seen_ and starts an empty one. If
// steps were skipped, seen_ is marked stale.
CharacterAI::Foresight& CharacterAI::foresightToGather(uint64_t step) {
  if (step != gatherStep_) {
    seenIsPrevious_ = step == gatherStep_ + 1;
    seen_ = gathering_;
    gathering_ = Foresight{};
    gatherStep_ = step;
  }
  return gathering_;
}

CharacterAI::Foresight CharacterAI::foresightSeen(uint64_t step) const {
  // The answer for a step is the same whether or not a car has already added to it: before the
  // first addition, the previous forecast is still in gathering_. Anything older counts as no
  // forecast.
  if (step == gatherStep_) return seenIsPrevious_ ? seen_ : Foresight{};
  if (step == gatherStep_ + 1) return gathering_;
  return Foresight{};
}

void CharacterAI::deathByCar() {
  if (isDead) return;
  deathCause_ = wander_ == Wander::back      ? DeathCause::carWhileBackingOff
                : wander_ == Wander::forward ? DeathCause::carWhileReturning
                                             : DeathCause::carWhileWalking;
  death();
}

void CharacterAI::death() {
  if (isDead) return;
  isDead = true;
  // Callers that know the cause set it beforehand; what remains, such as the online race ending,
  // is recorded as race.
  if (deathCause_ == DeathCause::none) deathCause_ = DeathCause::race;
  deathTime_ = engine().time().time();
  cancelInvoke();
  if (SoundManager::instance) SoundManager::instance->playAICharacterDeathSound();
  if (anim) anim->play("Die");
  // These names must match those given to startCoroutine. Stopping a back-off midway leaves
  // isWandering and wander_ as they were, so isDead has to be tested before them.
  stopCoroutine("MoveForwardSafelyCoroutine");
  stopCoroutine("WanderCoroutineBackward");
  stopCoroutine("WanderCoroutineForward");
  // Nothing reacts to a dead chicken's trigger (a car's touch does nothing any more), so it
  // leaves the physics world; the body stays, since it still stops the cars' rays.
  for (pc::Transform* c : transform().children())
    if (c->gameObject()->compareTag(GameTags::characterAI))
      for (auto* col : c->gameObject()->getComponents<pc::Collider>()) col->setEnabled(false);
  if (!multiplayer_) {
    if (GamePlay::instance) GamePlay::instance->showDiedPlayerName(nameText());
  } else if (!unNaturalDeath && multiplayerHooks) {
    multiplayerHooks->sendDeathBot(characterAIID, distanceAfterDeath());
  }
}

void CharacterAI::tryDeath() {
  // The check keeps the recorded cause of a chicken that is already dead.
  if (!isDead) deathCause_ = DeathCause::timer;
  death();
}

void CharacterAI::sendDistanceToCharactersList() {
  distanceFromStartPoint = pc::distance(spawnPointPosition, transform().position());
  if (GamePlay::instance) GamePlay::instance->updateCharacterDistance(characterAIID, distanceFromStartPoint);
}

void CharacterAI::sendDistanceToMultiplayerCharactersList() {
  if (multiplayerHooks && !multiplayerHooks->isGameEnded())
    multiplayerHooks->updatePlayerDistance(characterAIID, distanceAfterDeath());
}

float CharacterAI::distanceAfterDeath() const { return pc::distance(spawnPointPosition, transform().position()); }

void CharacterAI::enableCrown() {
  if (engine().random().range(0, tuning.crownChance) != tuning.crownDraw || !crownsListObject) return;
  int n = crownsListObject->transform().childCount();
  int i = engine().random().range(tuning.firstAiCrown, n - 1);
  // Covers a list with no children, where n - 1 is -1.
  if (i >= 0 && i < n) crownsListObject->transform().getChild(i)->gameObject()->setActive(true);
}

pc::Label* CharacterAI::nameLabel() const {
  pc::Transform& t = const_cast<CharacterAI*>(this)->transform();
  pc::Transform* a = t.getChild(2);
  pc::Transform* b = a && a->childCount() > 0 ? a->getChild(0) : nullptr;
  pc::Transform* c = b && b->childCount() > 0 ? b->getChild(0) : nullptr;
  return c ? c->gameObject()->getComponent<pc::Label>() : nullptr;
}

std::string CharacterAI::nameText() const {
  pc::Label* l = nameLabel();
  return l ? l->text : std::string();
}

}  // namespace game
