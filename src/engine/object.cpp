/*
 * Implements the object model: components, behaviours with named methods, the transform tree and
 * game objects. Behaviours pass timers, coroutines and phase changes on to the engine. Transforms
 * store local values and work out world ones along the parent chain, caching them under version
 * numbers, so code that changes a local value must also raise the matching version. Activity is
 * cached per object and forgotten down the subtree when a flag or parent changes; the engine hears
 * of it only if the effective state changed.
 */
#include "engine/object.h"

#include <cassert>
#include <cxxabi.h>

#include "engine/engine.h"

namespace pc {

// ---------------------------------------------------------------- Component

Component::~Component() { life_->alive = false; }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  // Set before the hook runs, so the hook reads the new state.
  enabled_ = on;
  onEnabledChanged();
}

std::string Component::typeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : mangled;
  // The demangler allocates its result with malloc, so it is released with free, which accepts
  // null after a failure.
  std::free(d);
  // Keeps only the part after the last "::", so "pc::Behaviour" becomes "Behaviour".
  if (auto p = out.rfind("::"); p != std::string::npos) out = out.substr(p + 2);
  return out;
}

// ---------------------------------------------------------------- Behaviour

Behaviour::~Behaviour() = default;

void Behaviour::onEnabledChanged() { engine().componentEnabledChanged(this); }

void Behaviour::registerMethod(const std::string& name, std::function<void()> fn) { methods_[name] = std::move(fn); }
bool Behaviour::hasMethod(const std::string& name) const { return methods_.count(name) != 0; }

// Returns false for an unknown name, which lets sendMessage offer a name to behaviours that lack
// it.
bool Behaviour::callMethod(const std::string& name) {
  auto it = methods_.find(name);
  if (it == methods_.end()) return false;
  auto fn = it->second;  // the call may re-register methods
  fn();
  return true;
}

void Behaviour::invoke(const std::string& name, float delay) { engine().scheduleInvoke(this, name, delay, -1.f); }
void Behaviour::invokeRepeating(const std::string& name, float delay, float rate) {
  engine().scheduleInvoke(this, name, delay, rate);
}
void Behaviour::cancelInvoke() { engine().cancelInvokes(this, nullptr); }
void Behaviour::cancelInvoke(const std::string& name) { engine().cancelInvokes(this, &name); }
// The object is tested first, so an unattached behaviour answers false without asking for the
// engine.
bool Behaviour::isInvoking(const std::string& name) const { return gameObject() && engine().isInvoking(this, name); }

RoutineHandle Behaviour::startCoroutine(Routine r) { return engine().startRoutine(this, "", std::move(r)); }
RoutineHandle Behaviour::startCoroutine(const std::string& name, Routine r) {
  return engine().startRoutine(this, name, std::move(r));
}
void Behaviour::stopCoroutine(const std::string& name) { engine().stopRoutines(this, &name); }
void Behaviour::stopCoroutine(RoutineHandle h) { engine().stopRoutine(h); }
void Behaviour::stopAllCoroutines() { engine().stopRoutines(this, nullptr); }

// Keeps one bit per phase, so phase must be below 8; phase 2 uses the bit of value 4. A repeated
// request returns early, and only real changes reach the engine.
void Behaviour::setAsleep(size_t phase, bool asleep) {
  const uint8_t bit = static_cast<uint8_t>(1u << phase);
  if (asleep == ((asleep_ & bit) != 0)) return;
  asleep_ = static_cast<uint8_t>(asleep ? asleep_ | bit : asleep_ & ~bit);
  // Without an object only the bit is recorded.
  if (!gameObject()) return;
  if (asleep)
    engine().leavePhase(this, phase);
  else
    engine().joinPhases(this);
}

// Runs the stored getter on each request, so the answer follows the field's current value. An
// unknown name gives null.
GameObject* Behaviour::fieldObject(const std::string& field) const {
  auto it = fields_.find(field);
  return it == fields_.end() ? nullptr : it->second();
}

std::vector<std::string> Behaviour::fieldNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : fields_) out.push_back(k);
  return out;
}

// ---------------------------------------------------------------- Transform

Vec3 Transform::lossyScale() const {
  // Multiplies scales up the chain and ignores the rotations between levels, so the result is only
  // approximate for a turned child of an unevenly scaled parent.
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s = scale(s, p->localScale_);
  return s;
}

Quat Transform::chainRotation() const {
  // The all-ones version marks "no full pose cached". A rotation worked out below is not stored,
  // because rot_ must belong to the same pose as pos_ and scl_.
  if (poseVersion_ != ~0ull && chainVersion() == poseVersion_) return rot_;
  Quat q = localRotation_;
  for (Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

// Caches the local position after the parent's scale and rotation but without the parent's own
// position, so a parent that only moves leaves it valid. This needs a parent, and it needs
// turnVersion_ to rise when the parent's scale changes, not just its rotation.
Vec3 Transform::turnedPosition() const {
  const Transform& p = *parent_;
  if (turnedPosFor_[0] != version_ || turnedPosFor_[1] != p.turnVersion_) {
    turnedPos_ = p.localRotation_ * scale(localPosition_, p.localScale_);
    turnedPosFor_[0] = version_;
    turnedPosFor_[1] = p.turnVersion_;
  }
  return turnedPos_;
}

// Caches the first step of the rotation and scale in the same way. Positions play no part, so only
// the two turn versions are compared.
void Transform::turnedRotationScale(Quat& rot, Vec3& scl) const {
  const Transform& p = *parent_;
  if (turnedRotFor_[0] != turnVersion_ || turnedRotFor_[1] != p.turnVersion_) {
    turnedRot_ = p.localRotation_ * localRotation_;
    turnedScl_ = scale(localScale_, p.localScale_);
    turnedRotFor_[0] = turnVersion_;
    turnedRotFor_[1] = p.turnVersion_;
  }
  rot = turnedRot_;
  scl = turnedScl_;
}

Vec3 Transform::chainPosition() const {
  // Reading the versions up the chain costs less than turning the point through every parent.
  uint64_t v = chainVersion();
  if (v == posVersion_) return pos_;
  Vec3 pos = parent_->localPosition_ + turnedPosition();
  // Each higher level scales, then rotates, then moves the point. Without rotation, x = 1 under a
  // parent at 5 with scale 2 lands at 7.
  for (Transform* p = parent_->parent_; p; p = p->parent_)
    pos = p->localPosition_ + p->localRotation_ * scale(pos, p->localScale_);
  pos_ = pos;
  posVersion_ = v;
  poseVersion_ = ~0ull;  // pos_ no longer belongs with rot_ and scl_
  return pos;
}

void Transform::chainPose(Vec3& pos, Quat& rot, Vec3& scl) const {
  const uint64_t v = chainVersion();
  // A matching poseVersion_ vouches for all three cached values; a matching posVersion_ vouches
  // for the position alone.
  if (v == poseVersion_) {
    pos = pos_;
    rot = rot_;
    scl = scl_;
    return;
  }
  turnedRotationScale(rot, scl);
  // A position worked out already (the same sums) leaves only the turn and scale.
  const bool placed = v == posVersion_;
  pos = placed ? pos_ : parent_->localPosition_ + turnedPosition();
  // Starts at the grandparent, since the parent's level is already included above.
  for (Transform* p = parent_->parent_; p; p = p->parent_) {
    if (!placed) pos = p->localPosition_ + p->localRotation_ * scale(pos, p->localScale_);
    rot = p->localRotation_ * rot;
    scl = scale(scl, p->localScale_);
  }
  pos_ = pos;
  rot_ = rot;
  scl_ = scl;
  // Both stamps are set together because the three values now describe one placement.
  posVersion_ = poseVersion_ = v;
}

// Applies this transform's own level first and then each parent's up to the root, giving a world
// point.
Vec3 Transform::transformPoint(Vec3 local) const {
  Vec3 pos = local;
  for (const Transform* t = this; t; t = t->parent_)
    pos = t->localPosition_ + t->localRotation_ * scale(pos, t->localScale_);
  return pos;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  // Undo the levels from the root down.
  Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
  // Reverses transformPoint: take off the position, undo the rotation, then divide by the scale.
  // World x = 7 under position 5 and scale 2 becomes 2, then 1.
  p = localRotation_.inverse() * (p - localPosition_);
  Vec3 s = localScale_;
  // A scale of 1 leaves the quotient p as it is: no division for it.
  auto undo = [](float v, float by) { return by == 1.f ? v : by != 0 ? v / by : 0.f; };
  // A zero scale cannot be undone, so that coordinate becomes 0.
  return {undo(p.x, s.x), undo(p.y, s.y), undo(p.z, s.z)};
}

// Needs a parent. Only version_ rises: a pure move leaves what children cached about this rotation
// and scale valid.
void Transform::setChainPosition(Vec3 world) {
  localPosition_ = parent_->inverseTransformPoint(world);
  ++version_;
}

void Transform::setRotation(Quat world) {
  // Cancels the parent's rotation to get the local one. Normalizing stops rounding from building
  // up, which matters because inverse() assumes unit length.
  localRotation_ = parent_ ? (parent_->rotation().inverse() * world).normalized() : world;
  ++version_;
  ++turnVersion_;
}

// In Self space d is turned by the world rotation but not scaled, so its length stays in world
// units.
void Transform::translate(Vec3 d, Space space) {
  setPosition(position() + (space == Space::Self ? rotation() * d : d));
}

void Transform::rotate(Vec3 e, Space space) {
  Quat q = Quat::euler(e);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the other branch multiplies on
    // the left to turn about the world's.
    localRotation_ = (localRotation_ * q).normalized();
    ++version_;
    ++turnVersion_;
  } else
    setRotation((q * rotation()).normalized());
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  Quat q = Quat::angleAxis(degrees, axis);
  if (space == Space::Self) {
    localRotation_ = (localRotation_ * q).normalized();
    ++version_;
    ++turnVersion_;
  } else
    setRotation((q * rotation()).normalized());
}

void Transform::lookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  // A target at this position gives no direction, so the rotation is left alone.
  if (d.sqrLength() < 1e-12f) return;
  setRotation(Quat::lookRotation(d, up));
}

void Transform::setParent(Transform* p, bool worldPositionStays) {
  if (p == parent_) return;
  // A parent from this transform's own subtree would close a loop, and the walks up the chain
  // would never end.
  assert(!p || !p->isChildOf(*this));
  // World values and activity depend on the parent, so they are read before the link changes.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  bool wasActive = owner_->activeInHierarchy();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  }
  parent_ = p;
  if (p) p->children_.push_back(this);
  owner_->forgetActivity();
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = p ? p->lossyScale() : Vec3::one();
    // Divides out the new parent's scale: world scale 6 under a parent of 2 gives local 3. Where
    // the parent's scale is 0, the world value is kept instead of dividing.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  ++version_;
  ++turnVersion_;  // under another parent
  // A new chain of parents: the version sums of this subtree no longer name its placements.
  auto forget = [](auto& self, const Transform& t) -> void {
    // A sum over the new chain could happen to equal the stored one, as 3 + 4 equals 2 + 5, so the
    // stamps are reset outright.
    t.posVersion_ = t.poseVersion_ = ~0ull;
    for (const Transform* c : t.children_) self(self, *c);
  };
  forget(forget, *this);
  // Only a root stays persistent; gaining a parent drops the flag.
  if (p && owner_->persistent_) owner_->persistent_ = false;
  owner_->engine().physics().bodiesChanged(owner_);
  bool nowActive = owner_->activeInHierarchy();
  // Reported last, when links, placement and caches already reflect the new parent.
  if (wasActive != nowActive) owner_->engine().activationChanged(owner_, nowActive);
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int i) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  // Clamped after the removal, so the limit excludes this transform. Among three siblings, index 9
  // becomes 2, the last place.
  i = std::clamp(i, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + i, this);
}

// Follows one child name per "/" and looks only at direct children on each level.
Transform* Transform::find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (Transform* c : children_) {
    if (c->owner_->name() == head) {
      if (slash == std::string_view::npos) return c;
      // If the rest of the path fails here, the loop goes on to later siblings with the same name.
      if (Transform* r = c->find(path.substr(slash + 1))) return r;
    }
  }
  return nullptr;
}

// Counts the transform itself as its own child, which setParent's assertion relies on.
bool Transform::isChildOf(const Transform& t) const {
  for (const Transform* p = this; p; p = p->parent_)
    if (p == &t) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() { life_->alive = false; }

// Active means that this object's flag and those of all its ancestors are on. The cache holds 1 or
// 0, and -1 when the answer is unknown.
bool GameObject::workOutActivity() const {
  const Transform* p = transform_.parent();
  const bool on = activeSelf_ && (!p || p->gameObject()->activeInHierarchy());
  activeCache_ = on ? 1 : 0;
  return on;
}

// An object switched off by its own flag can hold 0 under an unknown parent. That answer stays
// right, as its own flag decides it.
void GameObject::forgetActivity() {
  // Below an unknown one every answer is unknown already.
  if (activeCache_ < 0) return;
  activeCache_ = -1;
  for (Transform* c : transform_.children()) c->gameObject()->forgetActivity();
}

void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  bool was = activeInHierarchy();
  activeSelf_ = on;
  forgetActivity();
  bool now = activeInHierarchy();
  // Under an inactive parent both values are false, so changing the flag there sends no notice.
  if (was != now) engine_->activationChanged(this, now);
}

void GameObject::dontDestroyOnLoad() {
  // Detached first because persistence belongs to roots; the object keeps its place in the world.
  if (transform_.parent()) transform_.setParent(nullptr, true);
  persistent_ = true;
}

void GameObject::attach(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  // Taken before the move, which leaves c empty. The owner is already set when the engine receives
  // the component.
  Component* raw = c.get();
  components_.push_back(std::move(c));
  engine_->componentAttached(raw);
}

void GameObject::sendMessage(const std::string& name) {
  for (auto* b : getComponents<Behaviour>()) b->callMethod(name);
}

}  // namespace pc
