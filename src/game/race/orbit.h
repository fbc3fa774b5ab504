/*
 * Keeps its object at an offset from player, turning that offset by the mouse's horizontal
 * movement and then looking back at player.
 */
#pragma once
// A camera orbiting an object, turned by the horizontal pointer movement.
#include "engine/engine.h"

namespace game {

class Orbit final : public pc::Behaviour {
 public:
  pc::GameObject* player = nullptr;
  float turnSpeed = 4.f;

  void start() override {
    if (!player) return;
    pc::Vec3 p = player->transform().position();
    offset = {p.x, p.y + 8.f, p.z + 7.f};
  }
  // Works after the frame's updates, so it follows the position player has just reached.
  void lateUpdate() override {
    if (!player) return;
    offset = pc::Quat::angleAxis(engine().input().axis("Mouse X") * turnSpeed, pc::Vec3::up()) * offset;
    transform().setPosition(player->transform().position() + offset);
    transform().lookAt(player->transform().position());
  }
  std::string typeName() const override { return "Orbit"; }

 private:
  pc::Vec3 offset;
};

}  // namespace game
