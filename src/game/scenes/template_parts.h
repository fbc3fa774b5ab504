#pragma once
// Small pieces the scene builders make their templates of: a child at a local position, a box
// collider, a mesh.
#include <string>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/physics.h"

namespace game::parts {

inline pc::GameObject* child(pc::Engine& e, pc::GameObject* parent, const std::string& name, pc::Vec3 local = {}) {
  auto* g = e.createObject(name, &parent->transform());
  g->transform().setLocalPosition(local);
  return g;
}

inline pc::BoxCollider* box(pc::GameObject* g, pc::Vec3 size, pc::Vec3 center, bool trigger) {
  auto* c = g->addComponent<pc::BoxCollider>();
  c->size = size;
  c->center = center;
  c->isTrigger = trigger;
  return c;
}

inline void mesh(pc::GameObject* g, const std::string& name) { g->addComponent<pc::MeshRenderer>()->mesh = name; }

}  // namespace game::parts
