/*
 * Turns the two input axes into a walk relative to the main camera: each frame update builds a
 * wanted direction, turns the object towards it and moves it along its own forward axis, with
 * gravity added.
 */
#include "game/race/player_controller.h"

#include <cmath>

#include "game/shell/game_tags.h"

namespace game {

void PlayerController::start() {
  _animator = gameObject()->getComponent<pc::Animator>();
  _characterController = gameObject()->getComponent<pc::CharacterController>();
}

void PlayerController::update() {
  auto& in = engine().input();
  float h = in.axis("Horizontal"), v = in.axis("Vertical");
  pc::GameObject* cam = engine().findWithTag(kMainCameraTag);
  pc::Vec3 camFwd = cam ? cam->transform().forward() : pc::Vec3::forward();
  pc::Vec3 camRight = cam ? cam->transform().right() : pc::Vec3::right();
  camFwd.y = 0;
  pc::Vec3 wanted = camFwd.normalized() * v + camRight * h;
  // Both axes at 1 give a length of about 1.41, so diagonals are cut back to 1; shorter input
  // keeps its length and walks slower.
  if (wanted.length() > 1.f) wanted = wanted.normalized();
  pc::Vec3 local = transform().rotation().inverse() * wanted;
  float turn = std::atan2(local.x, local.z) * RotationSpeed * engine().time().deltaTime();
  transform().rotate(pc::Vec3::up(), turn, pc::Transform::Space::World);
  float dt = engine().time().deltaTime();
  // The walk is renewed only on the ground; in the air the last horizontal movement carries on
  // while gravity keeps adding to y.
  if (_characterController && _characterController->isGrounded()) {
    if (_animator) _animator->setBool("run", wanted.length() > 0);
    _moveDir = transform().forward() * (wanted.length() * Speed);
  }
  _moveDir.y -= Gravity * dt;
  if (_characterController)
    _characterController->move(_moveDir * dt);
  else
    transform().setPosition(transform().position() + _moveDir * dt);
}

}  // namespace game
