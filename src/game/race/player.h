#pragma once
// The player's chicken in the offline race: walks while the pointer is held, walks back to its
// start point when released, dies on a car or after standing still for too long.
#include <vector>

#include "engine/components.h"
#include "engine/engine.h"

namespace game {

class Player final : public pc::Behaviour {
 public:
  float movementSpeed = 6.f;
  bool isDead = false;
  bool isLeftCamera = true;
  bool isMoving = false;
  bool isEnteringNewPoint = false;
  int countDownTimer = 15;
  pc::Rigidbody* playerRB = nullptr;
  pc::Vec3 spawnPointPosition;
  float tempDistance = 0;
  int achievementCollectedCount = 1;
  pc::Vec3 positionBeforeSpeedPowerup, positionAfterSpeedPowerup;
  pc::Quat rotationBeforeDeath;
  float previousMovementSpeed = 0;
  pc::RoutineHandle countDownCoroutine;
  pc::GameObject* tempPositionObject = nullptr;
  pc::GameObject* cameraObject = nullptr;
  pc::Animator* playerAnim = nullptr;
  pc::Vec3 currentStartPosition;
  pc::Animator* cameraAnimator = nullptr;
  pc::Prefab particles;
  pc::GameObject* crownsListObject = nullptr;
  std::vector<pc::GameObject*> crownsObject;
  pc::GameObject* speedPowerupObject = nullptr;
  pc::Prefab blastParticleObject;
  pc::GameObject* shieldParticleObject = nullptr;

  // Seconds of standing still before the idle death, and the count at which the warning shows.
  static constexpr int kIdleSeconds = 15;
  static constexpr int kWarningAt = 5;

  pc::Routine startCountDownTimerCoroutine();
  pc::Routine moveBackCoroutine();
  pc::Routine moveForwardCoroutine();
  void death();
  void speedPowerUp();
  void onSpeedPowerup();
  void resetSpeed();
  void shieldPowerUp();
  void resetShield();
  void enableRB();
  void disableRB();
  float distanceFromSpawnPoint() const;
  void enableRankCrowns();
  void enableCrown(int positionNumber);
  void disableCrown();
  void resetPlayerAfterRevive();

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerEnter(pc::Collider& other) override;
  std::string typeName() const override { return "Player"; }

 private:
  void beginCountDown();
  void stopCountDown();
  void startReturnWalk();
  pc::Routine returnWalk(bool forward);
};

}  // namespace game
