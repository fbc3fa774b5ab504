#pragma once
// A car: drives straight across its road to a point 200 units away, warns AI chickens it would
// reach before they finish their step, and kills the ones it touches.
#include "engine/audio.h"
#include "engine/engine.h"

namespace game {

class CharacterAI;

class CarAI final : public pc::Behaviour {
 public:
  enum class CarSide { right = 0, left = 1, none = 2 };

  CarSide carSide = CarSide::none;
  float carSpeed = 0;
  int rayCastLength = 10;
  pc::GameObject* endObject = nullptr;
  pc::AudioSource* audioSource = nullptr;
  int tempRandom = 0;
  pc::RaycastHit hit1, hit2, hit3;
  pc::GameObject* tempNPCCharacterObject = nullptr;
  float destinationDistance = 0;

  // Driving speed for the race's difficulty (0 easy, 1 medium, 2 hard), or the fixed
  // multiplayer speed.
  static float speedFor(int mode, bool multiplayer, pc::Random& random);

  float timeToReachNPCCharacter(pc::GameObject* tempNPC);
  pc::Routine MoveOverSpeed(pc::GameObject* objectToMove, pc::Vec3 end, float speed);

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onTriggerEnter(pc::Collider& other) override;
  std::string typeName() const override { return "CarAI"; }

 private:
  void lookAhead(pc::Vec3 origin, pc::Vec3 dir, pc::RaycastHit& hit);
  pc::Collider* ownCollider_ = nullptr;
};

}  // namespace game
