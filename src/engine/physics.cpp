#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"

namespace pc {

// ---------------------------------------------------------------- colliders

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

bool touching(const Collider* a, const Collider::Bounds& ba, const Collider* b, const Collider::Bounds& bb) {
  if (!overlaps(ba, bb)) return false;
  auto* sa = dynamic_cast<const SphereCollider*>(a);
  auto* sb = dynamic_cast<const SphereCollider*>(b);
  if (sa && sb) {
    float r = sa->worldRadius() + sb->worldRadius();
    return (sa->worldCenter() - sb->worldCenter()).sqrLength() <= r * r;
  }
  if (sa) return sqrDistPointBox(sa->worldCenter(), bb) <= sa->worldRadius() * sa->worldRadius();
  if (sb) return sqrDistPointBox(sb->worldCenter(), ba) <= sb->worldRadius() * sb->worldRadius();
  return true;
}
}  // namespace

Collider::Bounds BoxCollider::worldBounds() const {
  const Transform& t = transform();
  Vec3 s = t.lossyScale();
  Quat q = t.rotation();
  Vec3 c = t.transformPoint(center);
  Vec3 h = absv(scale(size, s)) * 0.5f;
  // Half extents of the rotated box along the world axes.
  Vec3 ax = absv(q * Vec3{h.x, 0, 0}), ay = absv(q * Vec3{0, h.y, 0}), az = absv(q * Vec3{0, 0, h.z});
  Vec3 e = ax + ay + az;
  return {c - e, c + e};
}

float BoxCollider::raycast(Vec3 origin, Vec3 dir, float maxDistance) const {
  const Transform& t = transform();
  Quat inv = t.rotation().inverse();
  Vec3 s = absv(t.lossyScale());
  Vec3 c = t.transformPoint(center);
  Vec3 h = scale(size, s) * 0.5f;
  Vec3 o = inv * (origin - c);
  Vec3 d = inv * dir;
  float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
  const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z}, ha[3] = {h.x, h.y, h.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(da[i]) < 1e-9f) {
      if (oa[i] < -ha[i] || oa[i] > ha[i]) return -1;
      continue;
    }
    float t1 = (-ha[i] - oa[i]) / da[i], t2 = (ha[i] - oa[i]) / da[i];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1;
  }
  if (tmin < 0 || tmin > maxDistance) return -1;  // behind, inside, or too far
  return tmin;
}

Vec3 SphereCollider::worldCenter() const { return transform().transformPoint(center); }
float SphereCollider::worldRadius() const {
  Vec3 s = absv(transform().lossyScale());
  return radius * std::max(s.x, std::max(s.y, s.z));
}

Collider::Bounds SphereCollider::worldBounds() const {
  Vec3 c = worldCenter();
  float r = worldRadius();
  return {c - Vec3{r, r, r}, c + Vec3{r, r, r}};
}

float SphereCollider::raycast(Vec3 origin, Vec3 dir, float maxDistance) const {
  Vec3 c = worldCenter();
  float r = worldRadius();
  Vec3 m = origin - c;
  float cc = dot(m, m) - r * r;
  if (cc <= 0) return -1;  // starts inside
  float b = dot(m, dir);
  if (b > 0) return -1;
  float disc = b * b - cc;
  if (disc < 0) return -1;
  float t = -b - std::sqrt(disc);
  if (t < 0 || t > maxDistance) return -1;
  return t;
}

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
  for (auto& e : entries_)
    if (e.c == c) e.c = nullptr;
}

void Physics::addBody(Rigidbody* b) { bodies_.push_back(b); }

void Physics::removeBody(Rigidbody* b) {
  auto it = std::find(bodies_.begin(), bodies_.end(), b);
  if (it != bodies_.end()) {
    *it = bodies_.back();
    bodies_.pop_back();
  }
}

void Physics::integrateBodies(float dt) {
  for (Rigidbody* b : bodies_) {
    if (b->isKinematic || !b->isActiveAndEnabled()) continue;
    if (b->useGravity) b->velocity += gravity * dt;
    Transform& t = b->transform();
    t.setPosition(t.position() + b->velocity * dt);
  }
}

void Physics::insert(uint32_t idx) {
  const Entry& e = entries_[idx];
  int x0 = cellOf(e.b.min.x), x1 = cellOf(e.b.max.x), z0 = cellOf(e.b.min.z), z1 = cellOf(e.b.max.z);
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z) {
      auto& cell = grid_[key(x, z)];
      if (cell.empty()) usedCells_.push_back(key(x, z));
      cell.push_back(idx);
    }
}

void Physics::rebuild() {
  for (CellKey k : usedCells_) grid_[k].clear();
  usedCells_.clear();
  entries_.clear();
  added_.clear();
  for (Collider* c : colliders_) {
    if (!c->enabled() || c->gameObject()->pendingDestroy() || !c->gameObject()->activeInHierarchy()) continue;
    entries_.push_back({c, c->worldBounds(), c->attachedRigidbody() != nullptr});
    insert(static_cast<uint32_t>(entries_.size() - 1));
  }
  stamp_.assign(entries_.size(), 0);
  stampGen_ = 0;
  // Cells that stay empty for long are dropped so a travelling world does not grow the map.
  if (grid_.size() > 4 * usedCells_.size() + 1024) {
    for (auto it = grid_.begin(); it != grid_.end();) it = it->second.empty() ? grid_.erase(it) : std::next(it);
  }
}

void Physics::detectContacts() {
  nowTouching_.clear();
  enters_.clear();
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& a = entries_[i];
    if (!a.dynamic) continue;
    ++stampGen_;
    stamp_[i] = stampGen_;
    int x0 = cellOf(a.b.min.x), x1 = cellOf(a.b.max.x), z0 = cellOf(a.b.min.z), z1 = cellOf(a.b.max.z);
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) {
        auto it = grid_.find(key(x, z));
        if (it == grid_.end()) continue;
        for (uint32_t j : it->second) {
          if (stamp_[j] == stampGen_) continue;
          stamp_[j] = stampGen_;
          const Entry& b = entries_[j];
          if (b.dynamic && j < i) continue;  // the pair was seen from j's side
          if (!a.c->isTrigger && !b.c->isTrigger) continue;
          if (!touching(a.c, a.b, b.c, b.b)) continue;
          uint32_t ia = a.c->physicsId_, ib = b.c->physicsId_;
          uint64_t k = ia < ib ? (static_cast<uint64_t>(ia) << 32 | ib) : (static_cast<uint64_t>(ib) << 32 | ia);
          nowTouching_.emplace(k, std::make_pair(a.c->lifeToken(), b.c->lifeToken()));
          if (!touching_.count(k)) enters_.emplace_back(a.c, b.c);
        }
      }
  }
  touching_.swap(nowTouching_);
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
  // Dispatch after detection: handlers may move or remove objects.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> enters;
  enters.reserve(enters_.size());
  for (auto& [a, b] : enters_) enters.emplace_back(a, b);
  for (auto& [ra, rb] : enters) {
    Collider* a = ra.get();
    Collider* b = rb.get();
    if (!a || !b || a->gameObject()->pendingDestroy() || b->gameObject()->pendingDestroy()) continue;
    sendTrigger(a, b);
    a = ra.get();
    b = rb.get();
    if (!a || !b || a->gameObject()->pendingDestroy() || b->gameObject()->pendingDestroy()) continue;
    sendTrigger(b, a);
  }
}

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const Collider* ignore) {
  Vec3 dir = direction.normalized();
  if (dir.sqrLength() == 0) return false;
  Vec3 end = origin + dir * maxDistance;
  float best = std::numeric_limits<float>::infinity();
  Collider* bestC = nullptr;
  auto test = [&](Collider* c) {
    if (!c || c == ignore || (!queriesHitTriggers && c->isTrigger)) return;
    if (!c->enabled() || c->gameObject()->pendingDestroy() || !c->gameObject()->activeInHierarchy()) return;
    float t = c->raycast(origin, dir, maxDistance);
    if (t >= 0 && t < best) {
      best = t;
      bestC = c;
    }
  };
  ++stampGen_;
  int x0 = cellOf(std::min(origin.x, end.x)), x1 = cellOf(std::max(origin.x, end.x));
  int z0 = cellOf(std::min(origin.z, end.z)), z1 = cellOf(std::max(origin.z, end.z));
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z) {
      auto it = grid_.find(key(x, z));
      if (it == grid_.end()) continue;
      for (uint32_t j : it->second) {
        if (stamp_[j] == stampGen_) continue;
        stamp_[j] = stampGen_;
        test(entries_[j].c);
      }
    }
  for (Collider* c : added_)
    if (c->gameObject()->activeInHierarchy()) test(c);
  if (!bestC) return false;
  hit.collider = bestC;
  hit.distance = best;
  hit.point = origin + dir * best;
  return true;
}

}  // namespace pc
