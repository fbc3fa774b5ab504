#pragma once
// Box and sphere colliders, kinematic bodies with optional gravity, trigger contacts and rays.
//
// Contacts: each physics step, every pair of colliders where at least one is a trigger and at
// least one belongs to a body (a Rigidbody on its object or an ancestor) is tested; a pair that
// starts touching reports onTriggerEnter to the behaviours of both objects, once per contact.
// Boxes are treated as their world-aligned bounds (exact for the quarter-turn rotations the
// game uses); rays test boxes exactly.
//
// Broad phase: a dense grid over x/z (counting sort), rebuilt at the start of every physics step. Ray
// queries between steps see colliders where they stood when the step began.
#include <cstdint>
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
  enum class Shape : uint8_t { Box, Sphere };
  bool isTrigger = false;
  Vec3 center;
  // The body this collider moves with, or null for static geometry.
  Rigidbody* attachedRigidbody() const;
  struct Bounds {
    Vec3 min, max;
  };
  Shape shape() const { return shape_; }

 protected:
  explicit Collider(Shape s) : shape_(s) {}

 private:
  friend class Physics;
  Shape shape_;
  void onEnabledChanged() override;
  uint32_t physicsId_ = 0;
  int32_t entryIndex_ = -1;     // slot in the last rebuild, -1 when not in it
  // Partners touched in the last step and in this one, by physics id (kept on the side that
  // detects the pair).
  std::vector<uint32_t> contacts_, nextContacts_;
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
  // Something changed which colliders under `root` move with which bodies (a body was added
  // or removed there, or `root` was reparented); only that subtree resolves its bodies again.
  void bodiesChanged(GameObject* root);
  // The collider stops counting until the next rebuild (deactivated, disabled or removed).
  void invalidate(Collider* c);
  void step(float dt);
  void rebuild();
  size_t colliderCount() const { return colliders_.size(); }
  size_t contactCount() const { return contactCount_; }
  // Work counters since the last reset, for benchmarks.
  struct Stats {
    uint64_t rays = 0, cellsVisited = 0, itemsScanned = 0, narrowTests = 0;
  };
  Stats stats;

  // A collider's world shape, cached for one step.
  struct Entry {
    Collider* c;
    Collider::Bounds b;
    Vec3 center;   // world centre
    Vec3 half;     // box half extents in its own axes (scaled)
    Quat invRot;   // world to box axes
    float radius;  // sphere
    int x0, x1, z0, z1;  // covered cells
    bool dynamic, trigger, sphere, axisAligned;
  };

 private:
  void integrateBodies(float dt);
  void detectContacts();
  void fill(Entry& e, Collider* c);
  Rigidbody* bodyOf(Collider* c);
  // floor(v / cell) without a libm call (baseline x86-64 has no rounding instruction).
  int cellOf(float v) const {
    float q = v * invCell_;
    int i = static_cast<int>(q);
    return q < static_cast<float>(i) ? i - 1 : i;
  }
  float rayEntry(const Entry& e, Vec3 origin, Vec3 dir, Vec3 invDir, float maxDistance) const;

  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Entry> entries_;
  // Dense grid over x/z: cellStart_[k]..cellStart_[k+1] index cellItems_.
  float cell_ = kCellSize;
  float invCell_ = 1.f / kCellSize;
  int gx0_ = 0, gz0_ = 0, gw_ = 0, gh_ = 0;
  // What a cell holds of an entry, so a ray scans linear memory and touches the entry itself
  // only for the rare rotated box or sphere.
  struct CellItem {
    Collider::Bounds b;
    uint32_t idx;
    uint8_t simpleBox;  // an axis-aligned box: its bounds are its shape
    uint8_t trigger;
    Collider* c;
  };
  std::vector<uint32_t> cellStart_, cursor_;
  std::vector<CellItem> cellItems_;
  std::vector<uint32_t> stamp_;
  uint32_t stampGen_ = 0;
  std::vector<Collider*> added_;  // colliders created since the last rebuild
  struct Pair {
    Collider* a;
    Collider* b;
  };
  std::vector<Pair> enters_;
  size_t contactCount_ = 0;
  uint32_t nextId_ = 1;
  uint64_t bodyEpoch_ = 0;
  friend class Engine;
};

}  // namespace pc
