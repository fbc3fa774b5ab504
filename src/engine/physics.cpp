#include "engine/physics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/engine.h"
#include "engine/physics_grid.h"
#include "engine/physics_shapes.h"

namespace pc {

// ---------------------------------------------------------------- colliders

void Collider::onEnabledChanged() {
  if (!gameObject()) return;
  if (enabled())
    engine().physics().revalidate(this);
  else
    engine().physics().invalidate(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  for (GameObject* g = gameObject(); g;) {
    if (auto* rb = g->getComponent<Rigidbody>()) return rb;
    Transform* p = g->transform().parent();
    g = p ? p->gameObject() : nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------- the world's records

namespace {

enum class Kind : uint8_t { Out, Static, Dynamic };

// What a static collider's shape was made from, to see whether it changed.
struct ShapeInputs {
  uint64_t pose = ~0ull;
  Vec3 center, size;
  float radius = 0;
  bool trigger = false;
  bool operator==(const ShapeInputs&) const = default;
};

ShapeInputs inputsOf(const Collider& c) {
  ShapeInputs in;
  in.pose = c.transform().chainVersion();
  in.center = c.center;
  in.trigger = c.isTrigger;
  if (c.shape() == Collider::Shape::Sphere)
    in.radius = static_cast<const SphereCollider&>(c).radius;
  else
    in.size = static_cast<const BoxCollider&>(c).size;
  return in;
}

// What every query reads of a collider, packed small.
struct Hot {
  Collider* c = nullptr;
  uint32_t order = 0;  // the collider's place in the world's list
  uint32_t id = 0;     // the collider's physics id
  Kind kind = Kind::Out;
};

// The pairs a collider keeps the memory of (see Physics::PairFinder): where its partners' ids lie in
// the step's list, and whose they are (a slot taken over by a new collider starts afresh).
struct Memory {
  uint32_t owner = 0;               // the keeper's physics id
  uint32_t first = 0, count = 0;    // the pairs it found itself
  uint32_t afirst = 0, acount = 0;  // the pairs an earlier collider found for it
  uint32_t step = 0;                // the step it was made in: older ones are empty
};

// What a moving collider's shape was made of besides its position (see movingShape).
struct PoseKey {
  Quat rot;
  Vec3 scale, center, size;
  float radius = 0;
};

// A static collider that has kept still this many steps settles into the static grid; until
// then (fresh, or moved lately) it is binned with the moving ones every step, so that static
// geometry which keeps moving never lays the static grid out again.
constexpr uint32_t kSettleSteps = 120;

// The rest of the world's record of a collider.
struct Slot {
  bool dirty = false;        // queued to be classified again at the next step
  int32_t staticIndex = -1;  // place among the static colliders
  int32_t staticPack = -1;   // item of the static grid's last pack, -1 when not in it
  int32_t wanderIndex = -1;  // statics binned every step: place among them, -1 when settled
  uint32_t calm = 0;         // steps the static has kept still
  ShapeInputs inputs;        // statics: what the shape was made from
  // Moving colliders: the turn and scale their shape was last made with, and what of it
  // depends on those alone, so that a collider that only moved is placed by its position.
  bool posed = false;
  PoseKey pose;
  Vec3 offset, extent;
};

}  // namespace

struct Physics::World {
  std::vector<Hot> hot;
  std::vector<shapes::WorldShape> shape;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> dirty;
  std::vector<uint32_t> statics;  // slots of static colliders in the world
  std::vector<uint32_t> wander;   // slots of the statics not settled into the static grid
  // Pairs touching in the last step: by keeper slot, the ids of the other sides.
  // Two sets: the last step's, read while this step's is written.
  std::vector<Memory> memory[2];
  std::vector<uint32_t> memoryIds[2];
  int lastMemory = 0;
  uint32_t memoryStep = 1;
  struct Touch {
    uint32_t keeper, other;  // the keeper's slot, the other side's id
    bool operator<(const Touch& t) const { return keeper < t.keeper; }
  };
  std::vector<Touch> adopted;  // pairs of this step kept by the later side
  bool repackStatics = true;
  bool viewCurrent = false;  // no collider has left the world since the view was laid out
  size_t deadItems = 0;      // colliders killed in the static grid since its last pack
  float baseCell = Physics::kCellSize;
  Grid staticGrid;
  CellView view;  // the static grid and the moving colliders, for queries
  std::vector<GridInput> input, movingInput;
  float staticCell = Physics::kCellSize, staticBase = 0;  // the static grid's cell edge, and the base it came from
  std::vector<uint32_t> dynamics;                         // slots of moving colliders, in the world's order
  std::vector<uint32_t> byOrder;                          // moving slots by place in the order (rebuild)
  // Per slot: the last moving collider that met it in contacts, beside the id a pair is kept by.
  struct Seen {
    uint32_t stamp = 0, id = 0;
  };
  std::vector<Seen> seen;
  uint32_t stampGen = 0;
  bool dynamicsStale = true;  // a collider started or stopped moving, or changed its place

  uint32_t acquire(Collider* c) {
    uint32_t h;
    if (!freeSlots.empty()) {
      h = freeSlots.back();
      freeSlots.pop_back();
      slots[h] = Slot{};
      hot[h] = Hot{};
    } else {
      h = static_cast<uint32_t>(slots.size());
      slots.emplace_back();
      hot.emplace_back();
      shape.emplace_back();
      seen.emplace_back();
      memory[0].emplace_back();
      memory[1].emplace_back();
    }
    hot[h].c = c;
    return h;
  }
  void queue(uint32_t h) {
    if (slots[h].dirty) return;
    slots[h].dirty = true;
    dirty.push_back(h);
  }
  // Out of the static grid: its items there stop matching anything at once.
  void unsettle(uint32_t h) {
    Slot& s = slots[h];
    if (s.staticPack < 0) return;
    staticGrid.kill(static_cast<size_t>(s.staticPack));
    s.staticPack = -1;
    ++deadItems;
  }
  void startWander(uint32_t h) {
    Slot& s = slots[h];
    s.wanderIndex = static_cast<int32_t>(wander.size());
    s.calm = 0;
    wander.push_back(h);
  }
  void stopWander(uint32_t h) {
    Slot& s = slots[h];
    uint32_t back = wander.back();
    wander[static_cast<size_t>(s.wanderIndex)] = back;
    slots[back].wanderIndex = s.wanderIndex;
    wander.pop_back();
    s.wanderIndex = -1;
  }
  // Out of the world at once.
  void leave(uint32_t h) {
    Slot& s = slots[h];
    viewCurrent = false;
    if (hot[h].kind == Kind::Dynamic) dynamicsStale = true;
    unsettle(h);
    if (hot[h].kind == Kind::Static) {
      if (s.wanderIndex >= 0) stopWander(h);
      uint32_t back = statics.back();
      statics[static_cast<size_t>(s.staticIndex)] = back;
      slots[back].staticIndex = s.staticIndex;
      statics.pop_back();
      s.staticIndex = -1;
    }
    hot[h].kind = Kind::Out;
  }
  // A new static collider is binned every step until it has kept still a while.
  void enterStatic(uint32_t h) {
    Slot& s = slots[h];
    hot[h].kind = Kind::Static;
    s.staticIndex = static_cast<int32_t>(statics.size());
    s.inputs.pose = ~0ull;  // shape made afresh
    statics.push_back(h);
    startWander(h);
  }
};

namespace shapes {

WorldShape worldShape(const Collider& c) {
  Vec3 offset, ext;
  return worldShape(c, offset, ext);
}

WorldShape worldShape(const Collider& c, Vec3& offset, Vec3& ext) {
  WorldShape e;
  Vec3 pos, scl;
  Quat rot;
  c.transform().worldPose(pos, rot, scl);
  e.trigger = c.isTrigger;
  Vec3 as{std::fabs(scl.x), std::fabs(scl.y), std::fabs(scl.z)};
  bool identity = rot == Quat{};
  // The rotation as a matrix once: cheaper than turning several vectors by the quaternion.
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (!identity) {
    float xx = rot.x * rot.x, yy = rot.y * rot.y, zz = rot.z * rot.z;
    float xy = rot.x * rot.y, xz = rot.x * rot.z, yz = rot.y * rot.z;
    float wx = rot.w * rot.x, wy = rot.w * rot.y, wz = rot.w * rot.z;
    m[0] = 1 - 2 * (yy + zz), m[1] = 2 * (xy - wz), m[2] = 2 * (xz + wy);
    m[3] = 2 * (xy + wz), m[4] = 1 - 2 * (xx + zz), m[5] = 2 * (yz - wx);
    m[6] = 2 * (xz - wy), m[7] = 2 * (yz + wx), m[8] = 1 - 2 * (xx + yy);
  }
  Vec3 lc = scale(c.center, scl);
  offset = Vec3{m[0] * lc.x + m[1] * lc.y + m[2] * lc.z, m[3] * lc.x + m[4] * lc.y + m[5] * lc.z,
                m[6] * lc.x + m[7] * lc.y + m[8] * lc.z};
  e.center = pos + offset;
  if (c.shape() == Collider::Shape::Sphere) {
    e.sphere = true;
    e.radius = static_cast<const SphereCollider&>(c).radius * std::max(as.x, std::max(as.y, as.z));
    Vec3 r{e.radius, e.radius, e.radius};
    ext = r;
    e.b = {e.center - r, e.center + r};
    e.axisAligned = true;
  } else {
    e.sphere = false;
    e.radius = 0;
    e.half = scale(static_cast<const BoxCollider&>(c).size, as) * 0.5f;
    e.invRot = rot.inverse();
    e.axisAligned = identity;
    Vec3 h = e.half;
    ext = identity ? h
                   : Vec3{std::fabs(m[0]) * h.x + std::fabs(m[1]) * h.y + std::fabs(m[2]) * h.z,
                          std::fabs(m[3]) * h.x + std::fabs(m[4]) * h.y + std::fabs(m[5]) * h.z,
                          std::fabs(m[6]) * h.x + std::fabs(m[7]) * h.y + std::fabs(m[8]) * h.z};
    e.b = {e.center - ext, e.center + ext};
  }
  return e;
}

namespace {
float sqrDistPointBox(Vec3 p, const Collider::Bounds& b) {
  float d = 0;
  auto axis = [&d](float v, float lo, float hi) {
    if (v < lo)
      d += (lo - v) * (lo - v);
    else if (v > hi)
      d += (v - hi) * (v - hi);
  };
  axis(p.x, b.min.x, b.max.x);
  axis(p.y, b.min.y, b.max.y);
  axis(p.z, b.min.z, b.max.z);
  return d;
}
}  // namespace

bool touch(const WorldShape& a, const WorldShape& b) {
  if (!overlaps(a.b, b.b)) return false;
  if (a.sphere && b.sphere) {
    float r = a.radius + b.radius;
    return (a.center - b.center).sqrLength() <= r * r;
  }
  if (a.sphere) return sqrDistPointBox(a.center, b.b) <= a.radius * a.radius;
  if (b.sphere) return sqrDistPointBox(b.center, a.b) <= b.radius * b.radius;
  return true;
}

float rayEntry(const WorldShape& e, Vec3 origin, Vec3 dir, Vec3 invDir, float maxDistance) {
  if (e.sphere) {
    Vec3 m = origin - e.center;
    float cc = dot(m, m) - e.radius * e.radius;
    if (cc <= 0) return -1;  // starts inside
    float b = dot(m, dir);
    if (b > 0) return -1;
    float disc = b * b - cc;
    if (disc < 0) return -1;
    float t = -b - std::sqrt(disc);
    return t <= maxDistance ? t : -1;
  }
  if (e.axisAligned) return raySlab(e.b, origin, invDir, maxDistance);
  Vec3 o = e.invRot * (origin - e.center), d = e.invRot * dir;
  float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
  const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z}, ha[3] = {e.half.x, e.half.y, e.half.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(da[i]) < 1e-9f) {
      if (oa[i] < -ha[i] || oa[i] > ha[i]) return -1;
      continue;
    }
    float inv = 1.f / da[i];
    float t1 = (-ha[i] - oa[i]) * inv, t2 = (ha[i] - oa[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1;
  }
  if (tmin < 0 || tmin > maxDistance) return -1;  // behind, inside, or too far
  return tmin;
}

}  // namespace shapes

namespace {

// The same bits (floats compared as bits: the same bits make the same floats, where == would
// take -0 for +0 and never match a NaN).
template <class T>
inline bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The shape of a moving collider: made afresh only when its turn, scale or own shape changed
// (compared bit for bit with what it was made of); otherwise its cached offset and extent are
// placed at its new position (the same floats as making it afresh). True when it was made
// afresh.
inline bool movingShape(const Collider& c, Slot& s, shapes::WorldShape& out) {
  Vec3 pos, scl;
  Quat rot;
  c.transform().worldPose(pos, rot, scl);
  PoseKey& k = s.pose;
  const bool sphere = c.shape() == Collider::Shape::Sphere;
  if (!s.posed || !sameBits(rot, k.rot) || !sameBits(scl, k.scale) || !sameBits(c.center, k.center) ||
      !(sphere ? sameBits(static_cast<const SphereCollider&>(c).radius, k.radius)
               : sameBits(static_cast<const BoxCollider&>(c).size, k.size))) {
    out = shapes::worldShape(c, s.offset, s.extent);
    s.posed = true;
    k.rot = rot;
    k.scale = scl;
    k.center = c.center;
    k.size = sphere ? Vec3{} : static_cast<const BoxCollider&>(c).size;
    k.radius = sphere ? static_cast<const SphereCollider&>(c).radius : 0.f;
    return true;
  }
  out.trigger = c.isTrigger;
  out.center = pos + s.offset;
  out.b = {out.center - s.extent, out.center + s.extent};
  return false;
}

bool sameBounds(const Collider::Bounds& a, const Collider::Bounds& b) { return a.min == b.min && a.max == b.max; }

}  // namespace

// ---------------------------------------------------------------- world

Physics::Physics() : world_(new World) {}
Physics::~Physics() { delete world_; }

void Physics::setCellSize(float edge) {
  world_->baseCell = edge > 0 ? edge : kCellSize;
  world_->repackStatics = true;
}

void Physics::add(Collider* c) {
  c->physicsId_ = nextId_++;
  c->order_ = static_cast<uint32_t>(colliders_.size());
  colliders_.push_back(c);
  added_.push_back(c);
  uint32_t h = world_->acquire(c);
  c->slot_ = static_cast<int32_t>(h);
  world_->hot[h].order = c->order_;
  world_->hot[h].id = c->physicsId_;
  world_->seen[h].id = c->physicsId_;
  world_->queue(h);
}

void Physics::remove(Collider* c) {
  if (c->slot_ < 0) return;
  World& w = *world_;
  uint32_t h = static_cast<uint32_t>(c->slot_);
  w.leave(h);
  // The last collider takes the removed one's place in the order.
  uint32_t at = c->order_;
  Collider* back = colliders_.back();
  colliders_[at] = back;
  back->order_ = at;
  uint32_t hb = static_cast<uint32_t>(back->slot_);
  w.hot[hb].order = at;
  if (w.hot[hb].kind == Kind::Dynamic) w.dynamicsStale = true;
  if (w.slots[hb].staticPack >= 0) w.staticGrid.reorder(static_cast<size_t>(w.slots[hb].staticPack), at);
  colliders_.pop_back();
  auto ia = std::find(added_.begin(), added_.end(), c);
  if (ia != added_.end()) added_.erase(ia);
  // Grid cells may still name the slot until the next step: a fresh slot starts out of the
  // world, so they never reach whoever takes it over.
  w.hot[h].c = nullptr;
  w.freeSlots.push_back(h);
  c->slot_ = -1;
}

void Physics::bodiesChanged(GameObject* root) {
  if (!root) return;
  const uint64_t stale = bodyEpoch_ + 1;
  World& w = *world_;
  auto forget = [stale, &w](auto& self, Transform& t) -> void {
    for (auto& comp : t.gameObject()->components())
      if (auto* col = comp->as<Collider>(Component::kCollider)) {
        col->bodyEpoch_ = stale;
        if (col->slot_ >= 0) w.queue(static_cast<uint32_t>(col->slot_));
      }
    for (Transform* ch : t.children()) self(self, *ch);
  };
  forget(forget, root->transform());
}

void Physics::invalidate(Collider* c) {
  if (c->slot_ < 0) return;
  world_->leave(static_cast<uint32_t>(c->slot_));
  // It may come back (activated again) only through a new classification.
  world_->queue(static_cast<uint32_t>(c->slot_));
}

void Physics::revalidate(Collider* c) {
  if (c->slot_ >= 0) world_->queue(static_cast<uint32_t>(c->slot_));
}

void Physics::addBody(Rigidbody* b) {
  bodies_.push_back(b);
  bodiesChanged(b->gameObject());
}

void Physics::removeBody(Rigidbody* b) {
  auto it = std::find(bodies_.begin(), bodies_.end(), b);
  if (it != bodies_.end()) {
    *it = bodies_.back();
    bodies_.pop_back();
  }
  // A subtree on its way out takes its colliders with it.
  if (b->gameObject() && !b->gameObject()->pendingDestroy()) bodiesChanged(b->gameObject());
}

Rigidbody* Physics::bodyOf(Collider* c) {
  if (c->bodyEpoch_ != bodyEpoch_) {
    c->cachedBody_ = c->attachedRigidbody();
    c->bodyEpoch_ = bodyEpoch_;
  }
  return c->cachedBody_;
}

void Physics::integrateBodies(float dt) {
  for (Rigidbody* b : bodies_) {
    if (b->isKinematic || !b->isActiveAndEnabled()) continue;
    if (b->useGravity) b->velocity += gravity * dt;
    Transform& t = b->transform();
    t.setPosition(t.position() + b->velocity * dt);
  }
}

void Physics::rebuild(PairFinder& pairs) {
  World& w = *world_;
  added_.clear();
  // Classify what changed: in or out, static or moving.
  for (uint32_t h : w.dirty) {
    Slot& s = w.slots[h];
    s.dirty = false;
    Collider* c = w.hot[h].c;
    if (!c) continue;
    s.inputs.pose = ~0ull;  // reparented, perhaps: its shape is made afresh
    Kind now = Kind::Out;
    if (c->enabled() && !c->gameObject()->pendingDestroy() && c->gameObject()->activeInHierarchy())
      now = bodyOf(c) ? Kind::Dynamic : Kind::Static;
    if (now == w.hot[h].kind) continue;
    w.leave(h);
    if (now == Kind::Static)
      w.enterStatic(h);
    else
      w.hot[h].kind = now;
    if (now == Kind::Dynamic) w.dynamicsStale = true;
    s.posed = false;  // the shape is made afresh on entering
  }
  w.dirty.clear();

  // Settled statics: one that changed leaves the static grid and is binned every step for a
  // while. The others keep their place.
  {
    Slot* const slots = w.slots.data();
    const Hot* const hot = w.hot.data();
    for (uint32_t h : w.statics) {
      const Slot& s = slots[h];
      if (s.wanderIndex >= 0 || inputsOf(*hot[h].c) == s.inputs) continue;
      w.unsettle(h);
      w.startWander(h);  // (appends to the wanderers, not to the statics walked here)
    }
  }
  // Statics binned every step: shaped as the moving ones are; one that kept still long enough
  // settles (the static grid is laid out again with it, and watches what it is made from).
  // (The input lists only grow: items are written in place.)
  if (w.movingInput.size() < w.wander.size() + w.hot.size()) w.movingInput.resize(w.wander.size() + w.hot.size());
  size_t moving = 0;
  for (size_t i = 0; i < w.wander.size();) {
    const uint32_t h = w.wander[i];
    Slot& s = w.slots[h];
    shapes::WorldShape& shape = w.shape[h];
    const Collider::Bounds was = shape.b;
    const bool wasTrigger = shape.trigger;
    if (movingShape(*w.hot[h].c, s, shape) || !sameBounds(was, shape.b) || wasTrigger != shape.trigger) {
      s.calm = 0;
    } else if (++s.calm >= kSettleSteps) {
      s.inputs = inputsOf(*w.hot[h].c);
      w.stopWander(h);  // the last one takes place i
      w.repackStatics = true;
      continue;
    }
    Cells::fill(w.movingInput[moving++], h, w.hot[h].order, w.shape[h], false);
    ++i;
  }
  // A static grid that is mostly dead items is laid out again.
  if (w.deadItems > 16 && w.deadItems > w.statics.size() - w.wander.size()) w.repackStatics = true;
  // Moving colliders' shapes where the step begins, in the world's order.
  // They are found from the compact records (by their place in the order), so colliders that
  // do not move are not touched.
  if (w.dynamicsStale) {
    w.dynamics.clear();
    w.byOrder.assign(colliders_.size(), UINT32_MAX);
    for (uint32_t h = 0; h < w.hot.size(); ++h)
      if (w.hot[h].kind == Kind::Dynamic) w.byOrder[w.hot[h].order] = h;
    for (uint32_t h : w.byOrder)
      if (h != UINT32_MAX) w.dynamics.push_back(h);
    w.dynamicsStale = false;
  }
  {
    const Hot* const hot = w.hot.data();
    Slot* const slots = w.slots.data();
    shapes::WorldShape* const shape = w.shape.data();
    GridInput* in = w.movingInput.data() + moving;
    for (uint32_t h : w.dynamics) {
      movingShape(*hot[h].c, slots[h], shape[h]);
      Cells::fill(*in++, h, hot[h].order, shape[h], true);
    }
    moving += w.dynamics.size();
  }
  // Both grids share one cell edge, so that a ray walks them together: the coarser of what
  // each would pick. The static grid is laid out again only when that edge grows.
  float movingCell = Grid::cellFor(w.movingInput.data(), moving, w.baseCell, 4);
  if (!w.repackStatics && (movingCell > w.staticCell || w.baseCell != w.staticBase)) w.repackStatics = true;
  if (w.repackStatics) {
    w.input.clear();
    for (uint32_t h : w.statics)
      if (w.slots[h].wanderIndex < 0) {
        w.input.emplace_back();
        Cells::fill(w.input.back(), h, w.hot[h].order, w.shape[h], false);
      }
    w.staticBase = w.baseCell;
    w.staticCell = std::max(Grid::cellFor(w.input.data(), w.input.size(), w.baseCell, 16), movingCell);
    w.staticGrid.pack(w.input.data(), w.input.size(), w.staticCell);
    for (size_t i = 0; i < w.input.size(); ++i) w.slots[w.input[i].slot].staticPack = static_cast<int32_t>(i);
    w.deadItems = 0;
    w.repackStatics = false;
  }

  w.view.build(w.staticGrid, w.movingInput.data(), moving, w.staticCell, pairs);
  w.viewCurrent = true;
}

// The contacts of a step, found while the view is laid out (see CellView::build): each item
// with a body meets the static items of its cells and the binned ones before it, which are
// the statics still binned and the moving colliders earlier in the world's order. So a pair
// of two moving colliders is found by the later one; a pair of a moving and a static one by
// the moving one.
struct Physics::PairFinder {
  Physics& physics;
  World& w;
  // Plain pointers for the loop: the vectors' own fields would be read again after every store.
  const Memory* const last;
  const uint32_t* const lastIds;
  Memory* const now;
  std::vector<uint32_t>& nowList;
  // The list keeps its length across steps (only its first `count` ids are this step's), so
  // that it is written without clearing it first.
  uint32_t* ids;
  uint32_t count = 0, room;
  World::Seen* const seen;
  const Hot* const hot;
  const shapes::WorldShape* const shape;
  const uint32_t lastStep, step;
  static constexpr uint32_t kUnplaced = UINT32_MAX;  // a record's adopted pairs not yet written
  // The item meeting its partners.
  uint32_t ha = 0, aid = 0, gen = 0, own = 0;
  const Hot* a = nullptr;
  const shapes::WorldShape* as = nullptr;
  const Memory* mine = nullptr;
  bool mineValid = false;

  explicit PairFinder(Physics& p)
      : physics(p),
        w(*p.world_),
        last(w.memory[w.lastMemory].data()),
        lastIds(w.memoryIds[w.lastMemory].data()),
        now(w.memory[w.lastMemory ^ 1].data()),
        nowList(w.memoryIds[w.lastMemory ^ 1]),
        ids(nowList.data()),
        room(static_cast<uint32_t>(nowList.size())),
        seen(w.seen.data()),
        hot(w.hot.data()),
        shape(w.shape.data()),
        lastStep(w.memoryStep),
        step(w.memoryStep + 1) {
    p.enters_.clear();
    w.adopted.clear();
  }

  void begin(const GridInput& g) {
    ha = g.slot;
    a = &hot[ha];
    aid = a->id;
    as = &shape[ha];
    gen = ++w.stampGen;
    if (gen == 0) {  // the stamps have come round: old ones could pass for this one
      for (World::Seen& s : w.seen) s.stamp = 0;
      gen = w.stampGen = 1;
    }
    own = count;
    // The pairs the collider kept last step, for its partners without a lower id.
    mine = &last[ha];
    mineValid = mine->step == lastStep && mine->owner == aid;
  }

  // Whether last step's record m holds the partner `other` (a record holds a few).
  bool kept(const Memory& m, uint32_t other) const {
    for (const uint32_t *p = lastIds + m.first, *e = p + m.count; p < e; ++p)
      if (*p == other) return true;
    if (m.acount == 0) return false;
    for (const uint32_t *p = lastIds + m.afirst, *e = p + m.acount; p < e; ++p)
      if (*p == other) return true;
    return false;
  }

  template <bool kAgain>
  inline __attribute__((always_inline)) void meet(uint32_t j, uint32_t word, int body) {
    World::Seen& sj = seen[j];
    if constexpr (kAgain) {
      if (sj.stamp == gen) return;  // met in another cell already
      sj.stamp = gen;
    }
    // The grid found the bounds overlapping, with the same comparisons as shapes::touch: only
    // a sphere on either side needs the exact test.
    if ((as->sphere || (word & Grid::kExact)) && !shapes::touch(*as, shape[j])) return;
    // The pair is remembered under the lower id of two moving sides, under the moving side
    // otherwise, so it is found again whichever side meets it next step.
    const bool jKeeps = body && sj.id < aid;
    const uint32_t other = jKeeps ? aid : sj.id;
    const Memory& m = jKeeps ? last[j] : *mine;
    bool known = false;
    if (jKeeps ? m.step == lastStep && m.owner == sj.id : mineValid) known = kept(m, other);
    // The first side is the moving one, of two moving ones the earlier.
    if (!known) physics.enters_.push_back(body ? Pair{hot[j].c, a->c} : Pair{a->c, hot[j].c});
    if (jKeeps) {
      ++now[j].acount;  // its record of this step is made: it came earlier
      w.adopted.push_back({j, other});
      return;
    }
    if (count == room) {
      nowList.resize(2 * static_cast<size_t>(room) + 256);
      ids = nowList.data();
      room = static_cast<uint32_t>(nowList.size());
    }
    ids[count++] = other;
  }

  void end() { now[ha] = {aid, own, count - own, kUnplaced, 0, step}; }

  // After the layout: the new contacts in the world's order, and this step's memory.
  void finish() {
    std::vector<Pair>& enters = physics.enters_;
    if (enters.size() > 1)
      std::sort(enters.begin(), enters.end(), [](const Pair& x, const Pair& y) {
        return x.a->order_ != y.a->order_ ? x.a->order_ < y.a->order_ : x.b->order_ < y.b->order_;
      });
    physics.contactCount_ = count + w.adopted.size();
    // Pairs found by the later side for an earlier keeper (which has its record of this step,
    // with their number): each keeper's after all the keepers' own, in one run.
    if (room < count + w.adopted.size()) {
      nowList.resize(count + w.adopted.size());
      ids = nowList.data();
    }
    for (const World::Touch& t : w.adopted) {
      Memory& m = now[t.keeper];
      if (m.afirst == kUnplaced) {
        m.afirst = count;
        count += m.acount;
        m.acount = 0;
      }
      ids[m.afirst + m.acount++] = t.other;
    }
    w.lastMemory ^= 1;
    w.memoryStep = step;
  }
};

namespace {
void sendTrigger(Collider* self, Collider* other) {
  GameObject* g = self->gameObject();
  for (auto* b : g->getComponents<Behaviour>()) {
    if (!self->alive() || !other->alive()) return;
    b->onTriggerEnter(*other);
  }
  Rigidbody* rb = self->attachedRigidbody();
  if (rb && rb->gameObject() != g && self->alive() && other->alive())
    for (auto* b : rb->gameObject()->getComponents<Behaviour>()) {
      if (!self->alive() || !other->alive()) return;
      b->onTriggerEnter(*other);
    }
}
}  // namespace

void Physics::step(float dt) {
  integrateBodies(dt);
  PairFinder pairs(*this);
  rebuild(pairs);
  pairs.finish();
  if (enters_.empty()) return;
  // Dispatch after detection: handlers may move or remove objects.
  // (Kept as a member: a handler may step the world again, which takes a list of its own.)
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> enters;
  enters.swap(dispatch_);
  enters.clear();
  for (auto& p : enters_) enters.emplace_back(p.a, p.b);
  for (auto& [ra, rb] : enters) {
    Collider* a = ra.get();
    Collider* b = rb.get();
    if (!a || !b || a->gameObject()->pendingDestroy() || b->gameObject()->pendingDestroy()) continue;
    // Both sides hear of a contact once it is dispatched, even when the first side's handler
    // removes the other object (removal waits for the end of the frame anyway).
    sendTrigger(a, b);
    a = ra.get();
    b = rb.get();
    if (!a || !b) continue;
    sendTrigger(b, a);
  }
  enters.clear();
  dispatch_.swap(enters);
}

namespace {

uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The walk of a ray along x (see CellView::nearestAlongX) on its own: the slot of the nearest
// hit (UINT32_MAX for none), its distance in t and place in the order in `order`.
inline __attribute__((always_inline)) uint32_t castAlongX(const CellView& view, const shapes::WorldShape* shape, Vec3 origin,
                                              float dx, float ix, float maxd, uint32_t ignore, bool skipTriggers,
                                              Physics::Stats& stats, float& t, uint32_t& order) {
  const float ex = origin.x + dx * maxd, inf = std::numeric_limits<float>::infinity();
  const CellView::AlongX ray{origin.x, origin.y, origin.z, std::min(origin.x, ex), std::max(origin.x, ex), dx, ix, maxd};
  auto entry = [&](uint32_t h) { return shapes::rayEntry(shape[h], origin, {dx, 0.f, 0.f}, {ix, inf, inf}, maxd); };
  Grid::RayBest best;
  view.nearestAlongX(ray, best, ignore, skipTriggers, entry, stats);
  t = best.t;
  order = best.order;
  return best.slot;
}

}  // namespace

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const Collider* ignore) {
  World& w = *world_;
  // A ray straight along x in a view whose order words are the world's: told from the direction
  // as given (+0 in y and z stays +0 in the unit direction), made and walked on x alone with
  // the floats shapes::makeRay gives (see shapes::alongX).
  if (w.viewCurrent && (bitsOf(direction.y) | bitsOf(direction.z)) == 0) {
    // direction.sqrLength() with y and z +0: x * x + 0 + 0 is x * x.
    const float len2 = direction.x * direction.x;
    if (len2 == 0) return false;
    const float dx = std::fabs(len2 - 1.f) < 1e-6f ? direction.x : direction.x / std::sqrt(len2);
    const float ix = 1.f / dx;
    // 1 / dx and the origin finite: each times 0 is then a zero, and an infinity or a NaN
    // makes the sum NaN.
    if (ix * 0.f + origin.x * 0.f + origin.y * 0.f + origin.z * 0.f == 0.f) {
      ++stats.rays;
      const uint32_t ignoreSlot = ignore && ignore->slot_ >= 0 ? static_cast<uint32_t>(ignore->slot_) : UINT32_MAX;
      float t;
      uint32_t order;
      // (One walk for each: the trigger test drops out of the one that hits them.)
      const uint32_t slot = queriesHitTriggers ? castAlongX(w.view, w.shape.data(), origin, dx, ix, maxDistance,
                                                            ignoreSlot, false, stats, t, order)
                                               : castAlongX(w.view, w.shape.data(), origin, dx, ix, maxDistance,
                                                            ignoreSlot, true, stats, t, order);
      Collider* c = slot != UINT32_MAX ? w.hot[slot].c : nullptr;
      const Vec3 dir{dx, 0.f, 0.f};
      if (!added_.empty()) return finishRay(origin, direction, dir, maxDistance, ignore, t, order, c, hit);
      if (!c) return false;
      hit.collider = c;
      hit.distance = t;
      hit.point = origin + dir * t;
      return true;
    }
  }
  return castRay(origin, direction, hit, maxDistance, ignore);
}

__attribute__((noinline)) bool Physics::castRay(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const Collider* ignore) {
  World& w = *world_;
  shapes::Ray ray;
  if (!shapes::makeRay(origin, direction, maxDistance, ray)) return false;
  Grid::RayBest best;
  ++stats.rays;
  const uint32_t ignoreSlot = ignore && ignore->slot_ >= 0 ? static_cast<uint32_t>(ignore->slot_) : UINT32_MAX;
  // The view keeps the bounds of the step's start: a collider taken out since counts no more,
  // and one whose place in the order changed since counts at its new place. Until one leaves,
  // the grids' order words are the world's.
  const bool current = w.viewCurrent;
  auto onHit = [&](uint32_t h, uint32_t word, float t) __attribute__((always_inline)) {
    if (current) {
      best.offer(t, word >> 2, h);
      return;
    }
    const Hot& o = w.hot[h];
    if (o.kind != Kind::Out) best.offer(t, o.order, h);
  };
  auto exact = [&](uint32_t h, uint32_t word) {
    if (!current && w.hot[h].kind == Kind::Out) return;
    best.offer(shapes::rayEntry(w.shape[h], ray.origin, ray.dir, ray.invDir, ray.maxDistance),
               current ? word >> 2 : w.hot[h].order, h);
  };
  w.view.forRay(ray, best.t, ignoreSlot, !queriesHitTriggers, onHit, exact, stats);
  return finishRay(origin, direction, ray.dir, maxDistance, ignore, best.t, best.order,
                   best.slot != UINT32_MAX ? w.hot[best.slot].c : nullptr, hit);
}

bool Physics::finishRay(Vec3 origin, Vec3 direction, Vec3 dir, float maxDistance, const Collider* ignore, float t,
                        uint32_t order, Collider* bestC, RaycastHit& hit) {
  // Colliders created since the step are not in the grids yet: tested where they are.
  if (!added_.empty()) {
    shapes::Ray ray;
    shapes::makeRay(origin, direction, maxDistance, ray);
    for (Collider* c : added_) {
      if (c == ignore || !c->enabled() || c->gameObject()->pendingDestroy() || !c->gameObject()->activeInHierarchy())
        continue;
      shapes::WorldShape s = shapes::worldShape(*c);
      if (!shapes::overlaps(ray.seg, s.b) || (!queriesHitTriggers && s.trigger)) continue;
      ++stats.narrowTests;
      float d = shapes::rayEntry(s, ray.origin, ray.dir, ray.invDir, ray.maxDistance);
      if (d >= 0 && (d < t || (d == t && c->order_ < order))) {
        t = d;
        order = c->order_;
        bestC = c;
      }
    }
  }
  if (!bestC) return false;
  hit.collider = bestC;
  hit.distance = t;
  hit.point = origin + dir * t;
  return true;
}

}  // namespace pc
