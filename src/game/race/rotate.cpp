/*
 * Tilts and lifts a pickup at start, spins it a fixed step per frame, and swaps it for its effect
 * when the player touches it.
 */
#include "game/race/rotate.h"

#include "game/shell/game_tags.h"

namespace game {

void Rotate::start() {
  transform().setRotation(pc::Quat::euler(0, 0, 90));
  transform().setPosition(transform().position() + pc::Vec3{0, 0.6f, 0});
}

void Rotate::update() { transform().rotate(pc::Vec3{-5, 0, 0}); }

void Rotate::onTriggerEnter(pc::Collider& other) {
  // A destroyed object can still be touched until it is removed; the pendingDestroy check keeps a
  // second contact from leaving a second effect.
  if (!other.gameObject()->compareTag(GameTags::player) || gameObject()->pendingDestroy()) return;
  if (particlesObject) engine().instantiate(particlesObject, transform().position());
  engine().destroy(gameObject());
}

}  // namespace game
