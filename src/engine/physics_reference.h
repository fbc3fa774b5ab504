#pragma once
// The physics world's answers worked out by brute force: every pair of colliders and every
// collider for a ray, with the same exact tests. Tests compare the world against it and the
// physics benchmark times it.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics.h"
#include "engine/physics_shapes.h"

namespace pc {

class PhysicsReference {
 public:
  explicit PhysicsReference(const Physics& world) : world_(world) {}

  // Takes the world's colliders as they count now: enabled, active and not being removed, in
  // the world's order, with their shapes where they stand.
  void snapshot();
  // The pairs that touch, in the order the world reports contacts: by the first side (the
  // moving one, or of two moving ones the earlier), then by the other.
  std::vector<Physics::Pair> touchingPairs() const;
  // The pairs of touchingPairs() that did not touch the last time this was called, as the
  // world reports them as new.
  std::vector<Physics::Pair> newContacts();
  // The nearest collider hit, of equally near ones the earliest.
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const Collider* ignore = nullptr) const;

 private:
  struct Item {
    Collider* c;
    shapes::WorldShape shape;
    bool moving;
  };
  const Physics& world_;
  std::vector<Item> items_;
  // Pairs that touched at the last newContacts(), by (keeper id, other id): the side that
  // keeps a pair's memory is the moving one, of two moving ones the one with the lower id.
  std::vector<std::pair<uint32_t, uint32_t>> memory_;
};

}  // namespace pc
