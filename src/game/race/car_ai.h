#pragma once
// A car: drives straight across its road to a point a set distance away, warns AI chickens that
// would walk into it (offline: foreseen over the whole field near its lane; online: the three
// first-hit rays, against the chicken's step), and kills the ones it touches.
#include "engine/audio.h"
#include "engine/engine.h"

namespace game {

class CharacterAI;
class GamePlay;
class CarTraffic;

class CarAI final : public pc::Behaviour {
 public:
  enum class CarSide { right = 0, left = 1, none = 2 };

  // The car's tuning; the scene builder sets it (game/scenes/race_tuning.h).
  struct Tuning {
    float endDistance = 0;                     // how far across its road a car drives
    float arrival = 0;                         // closer than this to the end point the car is removed
    float rayOffsetZ = 0;                      // the side rays' distance from the middle one, along z
    float multiplayerSpeed = 0;                // one speed for every car of an online race
    float speedMin[3] = {}, speedMax[3] = {};  // per difficulty (0 easy, 1 medium, 2 hard)
    // The offline warning: a look-ahead over the director's field (see warnField).
    float lookAhead = 0;           // how far ahead of the car, along x, chickens are looked at
    float watchBehind = 0;         // how far behind the car's band, along z, they are looked at
    float chickenHalfSize = 0;     // half the chicken's trigger, along x and z
    float sideMargin = 0;          // added to the half-depth of the band the car sweeps
    float passMargin = 0;          // seconds added before and after the car's pass
    float warnLead = 0;            // a chicken this many seconds from the band is at its edge
    float clearSeconds = 0;        // the band must stay clear this long after a chicken crossed it
    float backOff = 0;             // how far a warned chicken backs off
    float backOffSpeedFactor = 0;  // its speed backing off over its walking speed
  };
  Tuning tuning;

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
  static float speedFor(const Tuning& tuning, int mode, bool multiplayer, pc::Random& random);

  float timeToReachNPCCharacter(pc::GameObject* tempNPC);
  // Drives objectToMove straight towards `end` at `speed`: one move now, then one at the end
  // of every frame (by `speed` times the frame's time) until it is within tuning.arrival of
  // `end`, when the object is removed. It ends with the car's object's activity, or with the
  // car; a new drive takes its place. Every car of an engine is driven in one pass (CarTraffic,
  // in the order they set off).
  void MoveOverSpeed(pc::GameObject* objectToMove, pc::Vec3 end, float speed);
  bool driving() const { return trafficSlot_ != kNoSlot; }

  // One car's pass as the offline warning sees it: a car at `at` driving along dirX (±1) at
  // `speed`, its box's half length and depth, looked `lookAhead` ahead; `slack` seconds are
  // added to tuning.passMargin (a car not yet spawned, whose speed is drawn in a range).
  struct Pass {
    pc::Vec3 at;
    float dirX = 1, speed = 0, halfLength = 0, halfDepth = 0, lookAhead = 0, slack = 0;
  };
  // Warns the director's field of one pass (see car_ai.cpp). `car` is the warning car, null
  // for a car about to appear at the strip's edge (its road foresees it).
  static void warnField(const GamePlay& director, const Tuning& tuning, const Pass& pass, CarAI* car);
  float halfDepth() const { return halfDepth_; }
  float halfLength() const { return halfLength_; }

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onTriggerEnter(pc::Collider& other) override;
  void onDisable() override;
  void onDestroy() override;
  std::string typeName() const override { return "CarAI"; }

 private:
  friend class CarTraffic;
  GamePlay* sleepingIn_ = nullptr;  // the director that wakes it (see GamePlay::sleepUntilFieldNear)
  static constexpr size_t kNoSlot = ~size_t{0};
  size_t trafficSlot_ = kNoSlot;  // its place in its engine's CarTraffic while it drives
  void leaveTraffic();
  void lookAhead(pc::Vec3 origin, pc::Vec3 dir, pc::RaycastHit& hit);
  pc::Collider* ownCollider_ = nullptr;
  float halfLength_ = 0, halfDepth_ = 0;  // of the car's own box
};

}  // namespace game
