#pragma once
// Box and sphere colliders, kinematic bodies with optional gravity, trigger contacts and rays.
//
// Contacts: each physics step, every pair of colliders where at least one is a trigger and at
// least one belongs to a body (a Rigidbody on its object or an ancestor) is tested; a pair that
// starts touching reports onTriggerEnter to the behaviours of both objects, once per contact.
// New contacts are reported in the world's collider order: by the first side (the moving one,
// or of two moving ones the earlier), then by the other side. Boxes are treated as their
// world-aligned bounds (exact for the quarter-turn rotations the game uses); rays test boxes
// exactly and report the nearest hit, of equally near ones the earliest collider.
//
// Broad phase: a grid over x/z. Colliders without a body that keep still live in a grid kept
// across steps, laid out again only when such colliders settle into it (or most of its items
// have left); one that is new, or moved, turned, reshaped or switched lately, is binned every
// step with the colliders that have a body until it has kept still a while. Each step lays out
// the view queries walk: a cell holding binned colliders gets a copy of the static grid's
// items for that cell followed by theirs; the other cells are the static grid's own. The
// step's contacts are found as that view is laid out: each collider with a body, as it is
// written into a cell, is tested against what the cell already holds. Cells hold bounds as
// structure-of-arrays, tested four at a time. Ray queries between steps see colliders
// where they stood when the step began (and ones created since where they are); ones taken out
// since are not hit.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/ref.h"

namespace pc {

class Rigidbody final : public Component {
 public:
  Rigidbody() : Component(kRigidbody) {}
  bool isKinematic = true;
  bool useGravity = false;
  Vec3 velocity;
  std::string typeName() const override { return "Rigidbody"; }
};

class Collider : public Component {
 public:
  enum class Shape : uint8_t { Box, Sphere };
  bool isTrigger = false;
  Vec3 center;
  // The body this collider moves with, or null for static geometry.
  Rigidbody* attachedRigidbody() const;
  struct Bounds {
    Vec3 min, max;
  };
  Shape shape() const { return shape_; }
  // A number no other collider of its world has had (0 before it joins a world).
  uint32_t id() const { return physicsId_; }

 protected:
  explicit Collider(Shape s) : Component(kCollider), shape_(s) {}

 private:
  friend class Physics;
  Shape shape_;
  void onEnabledChanged() override;
  uint32_t physicsId_ = 0;
  uint32_t order_ = 0;          // place in the world's collider list
  int32_t slot_ = -1;           // the world's record of it, -1 when not added
  uint64_t bodyEpoch_ = ~0ull;  // when cachedBody_ was resolved
  Rigidbody* cachedBody_ = nullptr;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  Vec3 size{1, 1, 1};
  std::string typeName() const override { return "BoxCollider"; }
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(Shape::Sphere) {}
  float radius = 0.5f;
  std::string typeName() const override { return "SphereCollider"; }
};

struct RaycastHit {
  Collider* collider = nullptr;
  float distance = 0;
  Vec3 point;
  GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

class Physics {
 public:
  // Smallest cell edge; a world spread thin over a large area gets coarser cells.
  static constexpr float kCellSize = 4.f;
  Vec3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = true;

  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // First collider hit by the ray, ignoring `ignore` (usually the caster's own collider).
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const Collider* ignore = nullptr);

  // ---- engine side ----
  void add(Collider* c);
  void remove(Collider* c);
  void addBody(Rigidbody* b);
  void removeBody(Rigidbody* b);
  // Something changed which colliders under `root` move with which bodies (a body was added
  // or removed there, or `root` was reparented); only that subtree resolves its bodies again.
  void bodiesChanged(GameObject* root);
  // The collider stops counting at once (deactivated, disabled or removed).
  void invalidate(Collider* c);
  // The collider may count again from the next step (activated or enabled).
  void revalidate(Collider* c);
  void step(float dt);
  // Smallest cell edge of both grids (tests vary it); takes effect at the next step.
  void setCellSize(float edge);
  size_t colliderCount() const { return colliders_.size(); }
  // Every collider in the world's order (the order contacts and equally near hits follow).
  const std::vector<Collider*>& colliders() const { return colliders_; }
  size_t contactCount() const { return contactCount_; }
  // The pairs that started touching in the last step, in the order they were reported.
  struct Pair {
    Collider* a;
    Collider* b;
  };
  const std::vector<Pair>& lastEnters() const { return enters_; }
  // Work counters since the last reset, for benchmarks.
  struct Stats {
    uint64_t rays = 0, cellsVisited = 0, itemsScanned = 0, narrowTests = 0;
  };
  Stats stats;

 private:
  struct World;  // the grids and per-collider records
  struct PairFinder;  // the step's contacts, found as the view is laid out
  void integrateBodies(float dt);
  // Brings both grids up to date with the scene and lays out the view, finding the step's
  // contacts on the way.
  void rebuild(PairFinder& pairs);
  Rigidbody* bodyOf(Collider* c);
  // raycast() for any ray (the one along x takes a walk of its own).
  bool castRay(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const Collider* ignore);
  // The end of raycast: colliders created since the step, then the hit (t, the place in the
  // order and the collider of the nearest so far; `dir` the unit direction).
  bool finishRay(Vec3 origin, Vec3 direction, Vec3 dir, float maxDistance, const Collider* ignore, float t,
                 uint32_t order, Collider* bestC, RaycastHit& hit);

  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> added_;  // colliders created since the last step
  std::vector<Pair> enters_;
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> dispatch_;  // enters_ as dispatched
  World* world_;
  size_t contactCount_ = 0;
  uint32_t nextId_ = 1;
  uint64_t bodyEpoch_ = 0;
  friend class Engine;
};

}  // namespace pc
