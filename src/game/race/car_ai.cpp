#include "game/race/car_ai.h"

#include "game/race/character_ai.h"
#include "game/race/game_play.h"
#include "game/shell/game_manager.h"
#include "game/shell/game_tags.h"

namespace game {

namespace {
constexpr float kEndDistance = 200.f;
constexpr float kArrival = 0.1f;
constexpr float kRayOffsetZ = 1.5f;
constexpr float kMultiplayerSpeed = 45.f;
}  // namespace

float CarAI::speedFor(int mode, bool multiplayer, pc::Random& random) {
  if (multiplayer) return kMultiplayerSpeed;
  switch (mode) {
    case 1: return random.range(47.f, 49.f);
    case 2: return random.range(54.f, 56.f);
    default: return random.range(43.f, 45.f);
  }
}

void CarAI::awake() {
  ownCollider_ = gameObject()->getComponent<pc::Collider>();
  if (!audioSource) audioSource = gameObject()->getComponent<pc::AudioSource>();
  tempRandom = engine().random().range(0, 4);
  if (audioSource && (tempRandom == 1 || tempRandom == 3)) audioSource->setEnabled(false);
  if (audioSource && GameManager::instance && !GameManager::instance->isSoundAllow) audioSource->setVolume(0);
}

void CarAI::start() {
  bool multiplayer = GameManager::instance && GameManager::instance->isMultiplayerGame;
  int mode = GamePlay::instance ? static_cast<int>(GamePlay::instance->gameMode) : 0;
  carSpeed = speedFor(mode, multiplayer, engine().random());
  // The end point is only a position; no marker object is needed for it.
  pc::Vec3 end = transform().position() + pc::Vec3{carSide == CarSide::right ? kEndDistance : -kEndDistance, 0, 0};
  if (audioSource && audioSource->enabled() && audioSource->clip) audioSource->play();
  startCoroutine("MoveOverSpeed", MoveOverSpeed(gameObject(), end, carSpeed));
}

pc::Routine CarAI::MoveOverSpeed(pc::GameObject* objectToMove, pc::Vec3 end, float speed) {
  pc::Transform& t = objectToMove->transform();
  for (;;) {
    pc::Vec3 at = t.position();
    pc::Vec3 gap = end - at;
    if (gap.sqrLength() <= kArrival * kArrival) break;
    t.setPosition(pc::moveTowards(at, end, speed * engine().time().deltaTime()));
    co_await pc::waitForEndOfFrame();
  }
  engine().destroy(objectToMove);
}

float CarAI::timeToReachNPCCharacter(pc::GameObject* tempNPC) {
  destinationDistance = pc::distance(transform().position(), tempNPC->transform().position());
  return destinationDistance / carSpeed;
}

void CarAI::lookAhead(pc::Vec3 origin, pc::Vec3 dir, pc::RaycastHit& hit) {
  hit = {};
  if (!engine().physics().raycast(origin, dir, hit, static_cast<float>(rayCastLength), ownCollider_)) return;
  pc::GameObject* obj = hit.gameObject();
  if (!obj->compareTag(GameTags::NPCCharacter)) return;
  auto* npc = obj->getComponent<CharacterAI>();
  if (!npc) return;
  tempNPCCharacterObject = obj;
  if (timeToReachNPCCharacter(obj) < npc->timeToReachDestination()) npc->wanderCharacter();
}

void CarAI::fixedUpdate() {
  if (carSpeed <= 0) return;
  pc::Vec3 p = transform().position();
  // No live AI chicken within reach of any of the three rays: they could only report objects
  // the look-ahead ignores.
  if (GamePlay::instance && !GamePlay::instance->liveAIWithin(p.z, kRayOffsetZ)) return;
  pc::Vec3 dir = transform().rotation() * pc::Vec3::left();
  lookAhead(p, dir, hit1);
  lookAhead(p - pc::Vec3{0, 0, kRayOffsetZ}, dir, hit2);
  lookAhead(p + pc::Vec3{0, 0, kRayOffsetZ}, dir, hit3);
}

void CarAI::onTriggerEnter(pc::Collider& other) {
  pc::GameObject* obj = other.gameObject();
  if (obj->compareTag(GameTags::characterAI)) {
    if (auto* parent = obj->transform().parent())
      if (auto* npc = parent->gameObject()->getComponent<CharacterAI>()) npc->death();
  }
  // Each car of a touching pair removes itself: the engine reports the contact to both sides.
  if (obj->compareTag(GameTags::car)) engine().destroy(gameObject());
}

}  // namespace game
