/*
 * Tests colliders exhaustively against a flat list copied from the world. The snapshot must be
 * taken first, since the pair search and the ray query read shapes from that list and see later
 * movement only after another snapshot. New contacts come from comparing the current touching
 * pairs with those remembered from the previous call.
 */
#include "engine/physics_reference.h"

#include <algorithm>
#include <limits>

namespace pc {

void PhysicsReference::snapshot() {
  items_.clear();
  for (Collider* c : world_.colliders()) {
    GameObject* g = c->gameObject();
    if (!c->enabled() || g->pendingDestroy() || !g->activeInHierarchy()) continue;
    items_.push_back({c, shapes::worldShape(*c), c->attachedRigidbody() != nullptr});
  }
}

std::vector<Physics::Pair> PhysicsReference::touchingPairs() const {
  std::vector<Physics::Pair> out;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& a = items_[i];
    if (!a.moving) continue;
    for (size_t j = 0; j < items_.size(); ++j) {
      const Item& b = items_[j];
      // Two moving items meet once, at the lower index: with 0 and 2 moving, (0,2) is tested and
      // (2,0) skipped. A non-moving b is accepted at any index, because it never takes the outer
      // role.
      if (i == j || (b.moving && j < i)) continue;
      if (!a.shape.trigger && !b.shape.trigger) continue;
      if (shapes::touch(a.shape, b.shape)) out.push_back({a.c, b.c});
    }
  }
  return out;
}

std::vector<Physics::Pair> PhysicsReference::newContacts() {
  std::vector<Physics::Pair> fresh;
  std::vector<std::pair<uint32_t, uint32_t>> now;
  for (const Physics::Pair& p : touchingPairs()) {
    bool bothMoving = p.b->attachedRigidbody() != nullptr;
    uint32_t keeper = p.a->id(), other = p.b->id();
    // Sorting the ids keeps the key stable if two moving colliders swap places in the list.
    if (bothMoving && other < keeper) std::swap(keeper, other);
    if (std::find(memory_.begin(), memory_.end(), std::make_pair(keeper, other)) == memory_.end()) fresh.push_back(p);
    now.emplace_back(keeper, other);
  }
  // Replacing the memory drops separated pairs, so touching again later counts as new.
  memory_ = std::move(now);
  return fresh;
}

bool PhysicsReference::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                               const Collider* ignore) const {
  shapes::Ray ray;
  if (!shapes::makeRay(origin, direction, maxDistance, ray)) return false;
  float best = std::numeric_limits<float>::infinity();
  Collider* bestC = nullptr;
  for (const Item& it : items_) {
    if (it.c == ignore || (!world_.queriesHitTriggers && it.shape.trigger)) continue;
    if (!shapes::overlaps(ray.seg, it.shape.b)) continue;
    float t = shapes::rayEntry(it.shape, ray.origin, ray.dir, ray.invDir, ray.maxDistance);
    // Items are in the world's order: a later one must be strictly nearer.
    if (t >= 0 && t < best) {
      best = t;
      bestC = it.c;
    }
  }
  // A miss leaves hit unmodified.
  if (!bestC) return false;
  hit.collider = bestC;
  hit.distance = best;
  hit.point = ray.origin + ray.dir * best;
  return true;
}

}  // namespace pc
