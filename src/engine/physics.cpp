#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <limits>

#include "engine/engine.h"

namespace pc {

// ---------------------------------------------------------------- colliders

void Collider::onEnabledChanged() {
  if (!enabled() && gameObject()) engine().physics().invalidate(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  for (GameObject* g = gameObject(); g;) {
    if (auto* rb = g->getComponent<Rigidbody>()) return rb;
    Transform* p = g->transform().parent();
    g = p ? p->gameObject() : nullptr;
  }
  return nullptr;
}

namespace {
Vec3 absv(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool overlaps(const Collider::Bounds& a, const Collider::Bounds& b) {
  return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
         a.min.z <= b.max.z && a.max.z >= b.min.z;
}

float sqrDistPointBox(Vec3 p, const Collider::Bounds& b) {
  float d = 0;
  auto axis = [&d](float v, float lo, float hi) {
    if (v < lo) d += (lo - v) * (lo - v);
    else if (v > hi) d += (v - hi) * (v - hi);
  };
  axis(p.x, b.min.x, b.max.x);
  axis(p.y, b.min.y, b.max.y);
  axis(p.z, b.min.z, b.max.z);
  return d;
}

}  // namespace

// ---------------------------------------------------------------- world

void Physics::add(Collider* c) {
  c->physicsId_ = nextId_++;
  colliders_.push_back(c);
  added_.push_back(c);
}

void Physics::remove(Collider* c) {
  auto it = std::find(colliders_.begin(), colliders_.end(), c);
  if (it != colliders_.end()) {
    *it = colliders_.back();
    colliders_.pop_back();
  }
  auto ia = std::find(added_.begin(), added_.end(), c);
  if (ia != added_.end()) added_.erase(ia);
  invalidate(c);
}

void Physics::bodiesChanged(GameObject* root) {
  if (!root) return;
  const uint64_t stale = bodyEpoch_ + 1;
  auto forget = [stale](auto& self, Transform& t) -> void {
    for (auto& comp : t.gameObject()->components())
      if (auto* col = dynamic_cast<Collider*>(comp.get())) col->bodyEpoch_ = stale;
    for (Transform* ch : t.children()) self(self, *ch);
  };
  forget(forget, root->transform());
}

void Physics::invalidate(Collider* c) {
  int32_t i = c->entryIndex_;
  c->entryIndex_ = -1;
  if (i < 0 || static_cast<size_t>(i) >= entries_.size() || entries_[static_cast<size_t>(i)].c != c) return;
  Entry& e = entries_[static_cast<size_t>(i)];
  e.c = nullptr;
  // The cells keep their own copy of the pointer.
  if (gw_ > 0)
    for (int z = std::max(e.z0, gz0_); z <= std::min(e.z1, gz0_ + gh_ - 1); ++z)
      for (int x = std::max(e.x0, gx0_); x <= std::min(e.x1, gx0_ + gw_ - 1); ++x) {
        size_t k = static_cast<size_t>((z - gz0_) * gw_ + (x - gx0_));
        for (uint32_t n = cellStart_[k]; n < cellStart_[k + 1]; ++n)
          if (cellItems_[n].idx == static_cast<uint32_t>(i)) cellItems_[n].c = nullptr;
      }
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

void Physics::fill(Entry& e, Collider* c) {
  Vec3 pos, scl;
  Quat rot;
  c->transform().worldPose(pos, rot, scl);
  e.c = c;
  e.dynamic = bodyOf(c) != nullptr;
  e.trigger = c->isTrigger;
  Vec3 as = absv(scl);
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
  Vec3 lc = scale(c->center, scl);
  e.center = pos + Vec3{m[0] * lc.x + m[1] * lc.y + m[2] * lc.z, m[3] * lc.x + m[4] * lc.y + m[5] * lc.z,
                        m[6] * lc.x + m[7] * lc.y + m[8] * lc.z};
  if (c->shape() == Collider::Shape::Sphere) {
    e.sphere = true;
    e.radius = static_cast<SphereCollider*>(c)->radius * std::max(as.x, std::max(as.y, as.z));
    Vec3 r{e.radius, e.radius, e.radius};
    e.b = {e.center - r, e.center + r};
    e.axisAligned = true;
  } else {
    e.sphere = false;
    e.radius = 0;
    e.half = scale(static_cast<BoxCollider*>(c)->size, as) * 0.5f;
    e.invRot = rot.inverse();
    e.axisAligned = identity;
    Vec3 h = e.half;
    Vec3 ext = identity ? h
                        : Vec3{std::fabs(m[0]) * h.x + std::fabs(m[1]) * h.y + std::fabs(m[2]) * h.z,
                               std::fabs(m[3]) * h.x + std::fabs(m[4]) * h.y + std::fabs(m[5]) * h.z,
                               std::fabs(m[6]) * h.x + std::fabs(m[7]) * h.y + std::fabs(m[8]) * h.z};
    e.b = {e.center - ext, e.center + ext};
  }
  e.x0 = cellOf(e.b.min.x);
  e.x1 = cellOf(e.b.max.x);
  e.z0 = cellOf(e.b.min.z);
  e.z1 = cellOf(e.b.max.z);
}

void Physics::rebuild() {
  entries_.clear();
  added_.clear();
  cell_ = kCellSize;
  invCell_ = 1.f / cell_;
  for (Collider* c : colliders_) {
    c->entryIndex_ = -1;
    if (!c->enabled() || c->gameObject()->pendingDestroy() || !c->gameObject()->activeInHierarchy()) continue;
    c->entryIndex_ = static_cast<int32_t>(entries_.size());
    entries_.emplace_back();
    fill(entries_.back(), c);
  }
  stamp_.assign(entries_.size(), 0);
  stampGen_ = 0;
  if (entries_.empty()) {
    gw_ = gh_ = 0;
    cellStart_.assign(1, 0);
    cellItems_.clear();
    return;
  }
  // Grid bounds; coarser cells when the world is spread too thin for a dense grid.
  for (;;) {
    int x0 = INT32_MAX, x1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN;
    for (auto& e : entries_) {
      x0 = std::min(x0, e.x0);
      x1 = std::max(x1, e.x1);
      z0 = std::min(z0, e.z0);
      z1 = std::max(z1, e.z1);
    }
    long long cells = static_cast<long long>(x1 - x0 + 1) * (z1 - z0 + 1);
    // A few cells per collider: a long, thinly filled world (a race strip) gets coarser cells
    // instead of an array that costs more to clear than its colliders cost to sort.
    long long wanted = std::max<long long>(256, 4 * static_cast<long long>(entries_.size()));
    if (cells <= wanted || (cell_ >= 64.f && cells <= (1 << 20))) {
      gx0_ = x0;
      gz0_ = z0;
      gw_ = x1 - x0 + 1;
      gh_ = z1 - z0 + 1;
      break;
    }
    cell_ *= 2;
    invCell_ = 1.f / cell_;
    for (auto& e : entries_) {
      e.x0 = cellOf(e.b.min.x);
      e.x1 = cellOf(e.b.max.x);
      e.z0 = cellOf(e.b.min.z);
      e.z1 = cellOf(e.b.max.z);
    }
  }
  // Counting sort of entries into cells.
  cellStart_.assign(static_cast<size_t>(gw_) * gh_ + 1, 0);
  for (auto& e : entries_)
    for (int z = e.z0; z <= e.z1; ++z)
      for (int x = e.x0; x <= e.x1; ++x) ++cellStart_[static_cast<size_t>((z - gz0_) * gw_ + (x - gx0_)) + 1];
  for (size_t k = 1; k < cellStart_.size(); ++k) cellStart_[k] += cellStart_[k - 1];
  cellItems_.resize(cellStart_.back());
  cursor_.assign(cellStart_.begin(), cellStart_.end() - 1);
  auto& cursor = cursor_;
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    for (int z = e.z0; z <= e.z1; ++z)
      for (int x = e.x0; x <= e.x1; ++x)
        cellItems_[cursor[static_cast<size_t>((z - gz0_) * gw_ + (x - gx0_))]++] = {
            e.b, i, static_cast<uint8_t>(!e.sphere && e.axisAligned), static_cast<uint8_t>(e.trigger), e.c};
  }
}

namespace {
bool entriesTouch(const Physics::Entry& a, const Physics::Entry& b) {
  if (!overlaps(a.b, b.b)) return false;
  if (a.sphere && b.sphere) {
    float r = a.radius + b.radius;
    return (a.center - b.center).sqrLength() <= r * r;
  }
  if (a.sphere) return sqrDistPointBox(a.center, b.b) <= a.radius * a.radius;
  if (b.sphere) return sqrDistPointBox(b.center, a.b) <= b.radius * b.radius;
  return true;
}
}  // namespace

void Physics::detectContacts() {
  enters_.clear();
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& a = entries_[i];
    if (!a.dynamic) continue;
    ++stampGen_;
    stamp_[i] = stampGen_;
    for (int z = a.z0; z <= a.z1; ++z)
      for (int x = a.x0; x <= a.x1; ++x) {
        size_t k = static_cast<size_t>((z - gz0_) * gw_ + (x - gx0_));
        for (uint32_t n = cellStart_[k]; n < cellStart_[k + 1]; ++n) {
          const CellItem& item = cellItems_[n];
          if (!overlaps(a.b, item.b)) continue;
          uint32_t j = item.idx;
          if (stamp_[j] == stampGen_) continue;
          stamp_[j] = stampGen_;
          const Entry& b = entries_[j];
          if (b.dynamic && j < i) continue;  // the pair was seen from j's side
          if (!a.trigger && !b.trigger) continue;
          if (!entriesTouch(a, b)) continue;
          // The pair's memory lives on the side with the lower id, so it is found again
          // whichever side detects it next step.
          Collider* keeper = a.c;
          Collider* other = b.c;
          if (b.dynamic && b.c->physicsId_ < a.c->physicsId_) std::swap(keeper, other);
          auto& prev = keeper->contacts_;
          if (std::find(prev.begin(), prev.end(), other->physicsId_) == prev.end()) enters_.push_back({a.c, b.c});
          keeper->nextContacts_.push_back(other->physicsId_);
        }
      }
  }
  contactCount_ = 0;
  for (Collider* c : colliders_) {
    c->contacts_.swap(c->nextContacts_);
    c->nextContacts_.clear();
    contactCount_ += c->contacts_.size();
  }
}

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
  rebuild();
  detectContacts();
  if (enters_.empty()) return;
  // Dispatch after detection: handlers may move or remove objects.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> enters;
  enters.reserve(enters_.size());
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
}

namespace {
// Ray against an axis-aligned box with the ray's inverse direction precomputed; -1 for a
// miss or a ray that starts inside.
inline float raySlab(const Collider::Bounds& b, Vec3 o, Vec3 inv, float maxDistance) {
  float tx1 = (b.min.x - o.x) * inv.x, tx2 = (b.max.x - o.x) * inv.x;
  float ty1 = (b.min.y - o.y) * inv.y, ty2 = (b.max.y - o.y) * inv.y;
  float tz1 = (b.min.z - o.z) * inv.z, tz2 = (b.max.z - o.z) * inv.z;
  float tmin = std::max(std::max(std::min(tx1, tx2), std::min(ty1, ty2)), std::min(tz1, tz2));
  float tmax = std::min(std::min(std::max(tx1, tx2), std::max(ty1, ty2)), std::max(tz1, tz2));
  if (!(tmax >= tmin) || tmin < 0 || tmin > maxDistance) return -1;  // NaN-safe: a miss
  return tmin;
}
}  // namespace

float Physics::rayEntry(const Entry& e, Vec3 origin, Vec3 dir, Vec3 invDir, float maxDistance) const {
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

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const Collider* ignore) {
  float len2 = direction.sqrLength();
  if (len2 == 0) return false;
  Vec3 dir = std::fabs(len2 - 1.f) < 1e-6f ? direction : direction / std::sqrt(len2);
  Vec3 end = origin + dir * maxDistance;
  // Infinite components are fine: the slab test then keeps or rejects that axis whole.
  Vec3 invDir{1.f / dir.x, 1.f / dir.y, 1.f / dir.z};
  float best = std::numeric_limits<float>::infinity();
  Collider* bestC = nullptr;
  Collider::Bounds seg{{std::min(origin.x, end.x), std::min(origin.y, end.y), std::min(origin.z, end.z)},
                       {std::max(origin.x, end.x), std::max(origin.y, end.y), std::max(origin.z, end.z)}};
  auto consider = [&](const Entry& e) {
    // Entries are invalidated when their collider is deactivated, disabled or removed.
    if (!e.c || e.c == ignore || (!queriesHitTriggers && e.trigger)) return;
    ++stats.narrowTests;
    float t = rayEntry(e, origin, dir, invDir, maxDistance);
    if (t >= 0 && t < best) {
      best = t;
      bestC = e.c;
    }
  };
  ++stats.rays;
  int cx0 = 0, cx1 = -1, cz0 = 0, cz1 = -1;
  if (gw_ > 0) {
    cx0 = std::max(gx0_, cellOf(std::min(origin.x, end.x)));
    cx1 = std::min(gx0_ + gw_ - 1, cellOf(std::max(origin.x, end.x)));
    cz0 = std::max(gz0_, cellOf(std::min(origin.z, end.z)));
    cz1 = std::min(gz0_ + gh_ - 1, cellOf(std::max(origin.z, end.z)));
  }
  // A ray wholly outside the grid has no cells to walk.
  if (cx0 <= cx1 && cz0 <= cz1) {
    // Walk the cells along the ray's main axis, nearest first, and stop once the next column
    // starts beyond the best hit so far.
    bool alongX = std::fabs(dir.x) >= std::fabs(dir.z);
    int a0 = alongX ? cx0 : cz0, a1 = alongX ? cx1 : cz1, b0 = alongX ? cz0 : cx0, b1 = alongX ? cz1 : cx1;
    float da = alongX ? dir.x : dir.z, oa = alongX ? origin.x : origin.z;
    int step = da >= 0 ? 1 : -1;
    int first = da >= 0 ? a0 : a1, last = da >= 0 ? a1 : a0;
    for (int a = first;; a += step) {
      if (a != first && std::fabs(da) > 1e-6f) {
        float edge = static_cast<float>(da >= 0 ? a : a + 1) * cell_;
        if ((edge - oa) / da > best) break;
      }
      for (int b = b0; b <= b1; ++b) {
        int x = alongX ? a : b, z = alongX ? b : a;
        size_t k = static_cast<size_t>((z - gz0_) * gw_ + (x - gx0_));
        ++stats.cellsVisited;
        stats.itemsScanned += cellStart_[k + 1] - cellStart_[k];
        // No de-duplication: an entry met again in a neighbouring cell is simply tested
        // again, which costs less than remembering it.
        for (uint32_t n = cellStart_[k]; n < cellStart_[k + 1]; ++n) {
          const CellItem& item = cellItems_[n];
          if (!overlaps(seg, item.b)) continue;
          if (item.simpleBox) {
            if (!item.c || item.c == ignore || (!queriesHitTriggers && item.trigger)) continue;
            ++stats.narrowTests;
            float t = raySlab(item.b, origin, invDir, maxDistance);
            if (t >= 0 && t < best) {
              best = t;
              bestC = item.c;
            }
          } else {
            consider(entries_[item.idx]);
          }
        }
      }
      if (a == last) break;
    }
  }
  for (Collider* c : added_) {
    if (!c->enabled() || c->gameObject()->pendingDestroy() || !c->gameObject()->activeInHierarchy()) continue;
    Entry e;
    fill(e, c);
    if (overlaps(seg, e.b)) consider(e);
  }
  if (!bestC) return false;
  hit.collider = bestC;
  hit.distance = best;
  hit.point = origin + dir * best;
  return true;
}

}  // namespace pc
