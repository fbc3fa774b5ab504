#pragma once
// The player's chicken in the offline race: walks while the pointer is held, walks back to its
// start point when released, dies on a car or after standing still for too long.
#include <vector>

#include "engine/components.h"
#include "engine/engine.h"

namespace game {

class Player final : public pc::Behaviour {
 public:
  // The chicken's tuning; the scene builder sets it (game/scenes/race_tuning.h), with
  // movementSpeed and countDownTimer.
  struct Tuning {
    int idleSeconds = 0;                    // seconds of standing still before the idle death
    int warningAt = 0;                      // the count at which the warning shows
    float enteredWindow = 0;                // closer than this to the start point clears isEnteringNewPoint
    float arrival = 0;                      // a return walk rests within this of the start point
    float boostFactor = 0;                  // the speed power-up's factor
    float powerupSeconds = 0;               // how long a power-up lasts
    float flingSeconds = 0;                 // a car's hit flings the chicken towards the camera this long
    float fallSeconds = 0;                  // then it falls this long
    float flingLeftX = 0, flingRightX = 0;  // the fling's sideways offset, by camera side
    int lastVoicedCharacter = 0;            // characters after this one walk silently
  };
  Tuning tuning;

  float movementSpeed = 0;
  bool isDead = false;
  bool isLeftCamera = true;
  bool isMoving = false;
  bool isEnteringNewPoint = false;
  int countDownTimer = 0;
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
