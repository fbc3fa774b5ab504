#pragma once
// Box and sphere colliders, kinematic bodies with optional gravity, trigger contacts and rays.
//
// Contacts: each physics step, every pair of colliders where at least one is a trigger and at
// least one belongs to a body (a Rigidbody on its object or an ancestor) is tested; a pair that
// starts touching reports onTriggerEnter to the behaviours of both objects, once per contact.
// Boxes are treated as their world-aligned bounds (exact for the quarter-turn rotations the
// game uses); rays test boxes exactly.
//
// Broad phase: a uniform hash grid over x/z, rebuilt at the start of every physics step. Ray
// queries between steps see colliders where they stood when the step began.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/object.h"

namespace pc {

class Rigidbody final : public Component {
 public:
  bool isKinematic = true;
  bool useGravity = false;
  Vec3 velocity;
  std::string typeName() const override { return "Rigidbody"; }
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center;
  // The body this collider moves with, or null for static geometry.
  Rigidbody* attachedRigidbody() const;
  struct Bounds {
    Vec3 min, max;
  };
  virtual Bounds worldBounds() const = 0;
  // Distance along the unit ray to the first surface, or a negative value for a miss. A ray
  // starting inside the collider misses it.
  virtual float raycast(Vec3 origin, Vec3 dir, float maxDistance) const = 0;

 private:
  friend class Physics;
  uint32_t physicsId_ = 0;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1, 1, 1};
  Bounds worldBounds() const override;
  float raycast(Vec3 origin, Vec3 dir, float maxDistance) const override;
  std::string typeName() const override { return "BoxCollider"; }
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
  Bounds worldBounds() const override;
  float raycast(Vec3 origin, Vec3 dir, float maxDistance) const override;
  std::string typeName() const override { return "SphereCollider"; }
  float worldRadius() const;
  Vec3 worldCenter() const;
};

struct RaycastHit {
  Collider* collider = nullptr;
  float distance = 0;
  Vec3 point;
  GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

class Physics {
 public:
  static constexpr float kCellSize = 4.f;
  Vec3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = true;

  // First collider hit by the ray, ignoring `ignore` (usually the caster's own collider).
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const Collider* ignore = nullptr);

  // ---- engine side ----
  void add(Collider* c);
  void remove(Collider* c);
  void addBody(Rigidbody* b);
  void removeBody(Rigidbody* b);
  void step(float dt);
  void rebuild();
  size_t colliderCount() const { return colliders_.size(); }
  size_t contactCount() const { return touching_.size(); }

 private:
  struct Entry {
    Collider* c;
    Collider::Bounds b;
    bool dynamic;
  };
  using CellKey = uint64_t;
  static CellKey key(int ix, int iz) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(ix)) << 32) | static_cast<uint32_t>(iz);
  }
  static int cellOf(float v) { return static_cast<int>(std::floor(v / kCellSize)); }
  void insert(uint32_t idx);
  void integrateBodies(float dt);
  void detectContacts();

  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Entry> entries_;
  std::unordered_map<CellKey, std::vector<uint32_t>> grid_;
  std::vector<CellKey> usedCells_;
  std::vector<uint32_t> stamp_;
  uint32_t stampGen_ = 0;
  std::vector<Collider*> added_;  // colliders created since the last rebuild
  // Pairs touching after the last step (ordered pointers).
  std::unordered_map<uint64_t, std::pair<LifeToken, LifeToken>> touching_;
  std::vector<std::pair<Collider*, Collider*>> enters_;
  std::unordered_map<uint64_t, std::pair<LifeToken, LifeToken>> nowTouching_;
  uint32_t nextId_ = 1;
  friend class Engine;
};

}  // namespace pc
