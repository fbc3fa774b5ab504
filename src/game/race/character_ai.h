#pragma once
// An AI chicken racer: walks forward in short steps, backs off when a car warns it, dies on a
// car or by itself some seconds after it starts, and reports its distance to the director.
#include <cstdint>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

class CharacterAI final : public pc::Behaviour {
 public:
  // What a multiplayer race director offers its bots (the online race implements it).
  class RaceHooks {
   public:
    virtual ~RaceHooks() = default;
    virtual bool isGameStart() const = 0;
    virtual bool isGameEnded() const = 0;
    virtual void updatePlayerDistance(int playerID, float distance) = 0;
    // Sends the remote call "deathBot" (id, distance) to all clients, not buffered.
    virtual void sendDeathBot(int characterAIID, float distance) = 0;
  };
  // Set by the multiplayer director before the bot starts; null offline.
  RaceHooks* multiplayerHooks = nullptr;

  int characterAIID = 0;
  int selectedCharacterID = 0;
  pc::GameObject* crownsListObject = nullptr;
  bool unNaturalDeath = false;
  float characterSpeed = 0;
  float distanceFromStartPoint = 0;
  pc::Animator* anim = nullptr;
  pc::Vec3 spawnPointPosition;
  pc::GameObject* destinationObject = nullptr;
  float destinationDistance = 0;
  pc::Vec3 forwardPosition, backwardPosition;
  bool isDead = false;
  bool isWandering = false;
  bool gameStartMovement = false;
  pc::RoutineHandle moveForwardSafelyIEnumerator;
  pc::RoutineHandle wanderIEnumeratorBackward, wanderIEnumeratorForward;

  // The AI chicken's tuning; the scene builder sets it (game/scenes/race_tuning.h).
  struct Tuning {
    float firstStep = 0, nextStep = 0;   // length of the first forward step and of every later one
    float backOff = 0;                   // how far a warned chicken backs off
    float backOffSpeedFactor = 0;        // its backing-off speed over its walking speed
    float wanderArrival = 0;             // a step or a back-off ends this close to its point
    float speedMin = 0, speedMax = 0;    // walking speed, drawn at the start
    int deathMin = 0, deathMax = 0;      // whole seconds after the start it dies by itself
    int crownChance = 0, crownDraw = 0;  // a draw of 0..crownChance equal to crownDraw wins a crown
    int firstAiCrown = 0;                // crowns from this child on are for AI chickens
  };
  Tuning tuning;

  float timeToReachDestination();
  void wanderCharacter();
  void death();
  void tryDeath();
  void sendDistanceToCharactersList();
  void sendDistanceToMultiplayerCharactersList();
  float distanceAfterDeath() const;
  void enableCrown();
  pc::Routine MoveForwardSafelyCoroutine(pc::GameObject* objectToMove, pc::Vec3 end, float speed);
  pc::Routine WanderCoroutineBackward(pc::GameObject* objectToMove, pc::Vec3 end, float speed);
  pc::Routine WanderCoroutineForward(pc::GameObject* objectToMove, pc::Vec3 end, float speed);

  // The rich-text name label: child 0 of child 0 of child 2.
  pc::Label* nameLabel() const;
  std::string nameText() const;
  // The end point of the current forward step.
  pc::Vec3 destination() const { return destination_; }

  // How and when the chicken died, for the race's statistics (the rules never read it).
  enum class DeathCause { none, carWhileWalking, carWhileBackingOff, carWhileReturning, timer, race };
  DeathCause deathCause() const { return deathCause_; }
  double deathTime() const { return deathTime_; }  // game time; negative while alive
  // A car's touch: the death, noted as the car's.
  void deathByCar();

  // Seconds until the chicken walks on from walkOnFrom(): while it backs off, until it stands
  // again where it began to back off; otherwise while it is held (0 when it is walking). A
  // returning chicken walks on from where it stands, at its walking speed, as on a step.
  float timeToResume() const;
  pc::Vec3 walkOnFrom() const;
  bool isBackingOff() const { return wander_ == Wander::back; }
  // Holds the chicken where it stands (its step or its return walk paused) until game time
  // `until`; a later hold extends an earlier one. Offline cars hold a chicken that would walk
  // into them when backing off is not safe either.
  void holdUntil(double until);
  bool held() const;

  // What the cars' look-ahead foresees for this chicken: gathered from every car over one
  // physics step and read in the next, so each car acts on the view of all of them. Times are
  // game times; kNever when no car foresees it.
  static constexpr double kNever = 1e30;
  struct Foresight {
    double walkHit = kNever;   // the first car that meets it if it walks on
    float walkHitZ = 0;        // that car's z
    double walkHit2 = kNever;  // the first one of the cars at another z than walkHitZ
    float walkHit2Z = 0;
    double backOffHit = kNever;  // the first car that meets it if it backs off now
    double standHit = kNever;    // the first car that meets it if it stands where it is
    // Adds one car's forecast of walking on, meeting it at `at` from world z `z`.
    void addWalkHit(double at, float z);
    // The first walking meeting foreseen by a car away from world z `z` (kNever if none).
    double walkHitAwayFrom(float z, float* hitZ) const;
  };
  Foresight& foresightToGather(uint64_t step);   // the one cars add to in physics step `step`
  Foresight foresightSeen(uint64_t step) const;  // what the cars foresaw in step `step` - 1

  void awake() override;
  void start() override;
  void update() override;
  std::string typeName() const override { return "CharacterAI"; }

 private:
  Foresight gathering_, seen_;
  uint64_t gatherStep_ = 0;
  bool seenIsPrevious_ = false;  // seen_ was gathered in step gatherStep_ - 1
  void startForwardStep();
  pc::Vec3 destination_;
  bool multiplayer_ = false;
  enum class Wander { none, back, forward } wander_ = Wander::none;
  DeathCause deathCause_ = DeathCause::none;
  double deathTime_ = -1;
  double holdUntil_ = -1;
  bool walking_ = true;  // "Walk" is the state played (else "Idle": held or waiting)
  void walkAnimation(bool walking);
};

}  // namespace game
