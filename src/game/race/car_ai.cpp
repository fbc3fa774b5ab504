#include "game/race/car_ai.h"

#include "game/race/character_ai.h"
#include "game/race/game_play.h"
#include "game/shell/game_manager.h"
#include "game/shell/game_tags.h"

namespace game {

float CarAI::speedFor(const Tuning& tuning, int mode, bool multiplayer, pc::Random& random) {
  if (multiplayer) return tuning.multiplayerSpeed;
  if (mode < 0 || mode > 2) mode = 0;
  return random.range(tuning.speedMin[mode], tuning.speedMax[mode]);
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
  carSpeed = speedFor(tuning, mode, multiplayer, engine().random());
  // The end point is only a position; no marker object is needed for it.
  pc::Vec3 end =
      transform().position() + pc::Vec3{carSide == CarSide::right ? tuning.endDistance : -tuning.endDistance, 0, 0};
  if (audioSource && audioSource->enabled() && audioSource->clip) audioSource->play();
  startCoroutine("MoveOverSpeed", MoveOverSpeed(gameObject(), end, carSpeed));
}

pc::Routine CarAI::MoveOverSpeed(pc::GameObject* objectToMove, pc::Vec3 end, float speed) {
  pc::Transform& t = objectToMove->transform();
  for (;;) {
    pc::Vec3 at = t.position();
    pc::Vec3 gap = end - at;
    if (gap.sqrLength() <= tuning.arrival * tuning.arrival) break;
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
  if (GamePlay::instance && !GamePlay::instance->liveAIWithin(p.z, tuning.rayOffsetZ)) return;
  pc::Vec3 dir = transform().rotation() * pc::Vec3::left();
  lookAhead(p, dir, hit1);
  lookAhead(p - pc::Vec3{0, 0, tuning.rayOffsetZ}, dir, hit2);
  lookAhead(p + pc::Vec3{0, 0, tuning.rayOffsetZ}, dir, hit3);
}

void CarAI::onTriggerEnter(pc::Collider& other) {
  pc::GameObject* obj = other.gameObject();
  if (obj->compareTag(GameTags::characterAI)) {
    if (auto* parent = obj->transform().parent())
      if (auto* npc = parent->gameObject()->getComponent<CharacterAI>()) npc->deathByCar();
  }
  // Each car of a touching pair removes itself: the engine reports the contact to both sides.
  if (obj->compareTag(GameTags::car)) engine().destroy(gameObject());
}

}  // namespace game
