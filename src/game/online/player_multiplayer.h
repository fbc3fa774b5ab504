#pragma once
// A human chicken of the online race. Every client holds a copy of each one (the owner created
// it through the room service); only the owner's copy reads the input, moves, meets belts and
// cars, dies and reports its animations, roads and distance to everyone. The other copies play
// the animations they are told and follow the owner's placement through the client's
// placement stream, smoothed.
#include <vector>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

class PlayerMultiplayer final : public pc::Behaviour {
 public:
  int playerNumber = -1;  // the entry index; every message this chicken sends carries it
  float movementSpeed = 6.f;
  pc::Animator* playerAnim = nullptr;
  pc::Vec3 currentStartPosition;
  pc::Animator* cameraAnimator = nullptr;
  pc::GameObject* crownsListObject = nullptr;
  std::vector<pc::GameObject*> crownsObject;
  // The chicken's view: its id, owner, and whether this copy is the owner's.
  int32_t viewId = 0;
  int32_t ownerActor = 0;
  bool isMine = false;
  bool isDead = false;
  bool isMoving = false;
  bool isEnteringNewPoint = false;
  bool isLeftCamera = true;
  int countDownTimer = 15;
  pc::RoutineHandle countDownCoroutine;
  pc::Vec3 spawnPointPosition;
  float previousMovementSpeed = 0;
  pc::Rigidbody* playerRB = nullptr;
  pc::GameObject* tempPositionObject = nullptr;
  pc::GameObject* cameraObject = nullptr;

  static constexpr int kIdleSeconds = 15;
  static constexpr float kIdleGrace = 3.f;  // seconds before the idle countdown shows
  static constexpr int kWarningFrom = 6;    // the count at which the dark warning shows

  void playIdleAnimation();
  void playWalkAnimation();
  void playWalkBackAnimation();
  void playDieAnimation();
  void enableCrown(int positionNumber);
  void disableCrown();
  void enableRankCrown(int crownNumber);
  void death();
  void staticDeath();
  void calculateDistance();
  void distanceFromSpawnPoint();
  float distanceNow() const;
  void onSpeedPowerup();
  void resetSpeed();
  void enableRB();
  pc::Routine startCountDownTimerCoroutine();
  pc::Routine moveBackCoroutine();
  pc::Routine moveForwardCoroutine();
  // The name label over the chicken (child 0 of child 0 of child 3), or null.
  pc::Label* nameLabel() const;

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerEnter(pc::Collider& other) override;
  std::string typeName() const override { return "PlayerMultiplayer"; }

 private:
  void send(const char* method, int arg);
  void startReturnWalk();
  pc::Routine returnWalk(bool forward);
  void beginCountDown();
  void stopCountDown();
  void followOwner();
  void streamPlacement();
  bool ownerStarted_ = false;
};

}  // namespace game
