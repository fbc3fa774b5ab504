#pragma once
// Scene objects, transforms and components.
//
// A GameObject has a name, a tag, an active flag, a Transform (local position, rotation,
// scale, parent and ordered children) and components. Behaviours get the lifecycle calls:
//   awake      once, when the object is first active in the hierarchy (after its whole
//              template or scene is built)
//   onEnable   each time the behaviour becomes enabled and active in the hierarchy
//   start      once, before its first fixedUpdate or update
//   update / fixedUpdate / lateUpdate   while enabled and active
//   onTriggerEnter   when one of the object's colliders starts touching another
//   onDisable  when it stops being enabled and active
//   onDestroy  when the object or component is removed (deferred to the end of the frame)
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace pc {

class Engine;
class GameObject;
class Transform;
class Collider;
class Rigidbody;

// The kind bit of the engine's own component classes (0: a class found by dynamic_cast).
template <class T>
struct ComponentKindOf {
  static constexpr uint8_t value = 0;
};

class Component {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return gameObject_; }
  inline Transform& transform() const;
  inline Engine& engine() const;
  const LifeToken& lifeToken() const { return life_; }
  bool alive() const { return life_->alive; }

  // Component-only enable flag (behaviours, colliders, animators, widgets).
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled and on an object active in the hierarchy.
  inline bool isActiveAndEnabled() const;

  // The class name scripts and logs use ("GamePlay"); defaults to the C++ type name.
  virtual std::string typeName() const;

  // What the engine treats a component as, fixed by its class when it is built (so attaching
  // and removing one never has to search its type).
  enum Kind : uint8_t {
    kPlain = 0,
    kBehaviour = 1,
    kCollider = 2,
    kRigidbody = 4,
    kAnimator = 8,
    kTween = 16,
    kParticles = 32
  };
  uint8_t kinds() const { return kinds_; }
  // This component as T when it is of `kind` (T being the class that declares the kind), else null.
  template <class T>
  T* as(Kind kind) {
    return (kinds_ & kind) ? static_cast<T*>(this) : nullptr;
  }

 protected:
  explicit Component(uint8_t kinds) : kinds_(kinds) {}
  virtual void onEnabledChanged() {}

 private:
  friend class GameObject;
  friend class Engine;
  uint8_t kinds_ = kPlain;
  GameObject* gameObject_ = nullptr;
  LifeToken life_ = std::make_shared<Life>();
  bool enabled_ = true;
};

class Behaviour : public Component {
 public:
  Behaviour() : Component(kBehaviour) {}
  ~Behaviour() override;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The empty defaults tell the engine, on their first call, that this behaviour has no
  // such step, so it is not called for it again (an override must not call them).
  virtual void update() { noUpdate_ = true; }
  virtual void fixedUpdate() { noFixedUpdate_ = true; }
  virtual void lateUpdate() { noLateUpdate_ = true; }
  virtual void onTriggerEnter(Collider& other) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // ---- calls by method name ----
  // Registers `fn` under `name` so invoke/invokeRepeating/sendMessage can reach it.
  void registerMethod(const std::string& name, std::function<void()> fn);
  bool hasMethod(const std::string& name) const;
  // Calls the registered method now; false when there is none.
  bool callMethod(const std::string& name);
  // Calls `name` after `delay` seconds of game time.
  void invoke(const std::string& name, float delay);
  // Calls `name` after `delay`, then every `rate` seconds of game time.
  void invokeRepeating(const std::string& name, float delay, float rate);
  void cancelInvoke();
  void cancelInvoke(const std::string& name);
  bool isInvoking(const std::string& name) const;

  // ---- routines ----
  // Starts a routine: it runs at once up to its first wait. Named routines can be stopped by name.
  RoutineHandle startCoroutine(Routine r);
  RoutineHandle startCoroutine(const std::string& name, Routine r);
  void stopCoroutine(const std::string& name);
  void stopCoroutine(RoutineHandle h);
  void stopAllCoroutines();

  // ---- fields that scripts address ("GameOverUI.positionText") ----
  template <class T>
  void exposeField(const std::string& field, T*& slot) {
    fields_[field] = [&slot]() -> GameObject* { return objectOf(slot); };
  }
  GameObject* fieldObject(const std::string& field) const;
  std::vector<std::string> fieldNames() const;

  bool started() const { return started_; }

  // While asleep a behaviour gets no fixedUpdate (or update); it keeps its place in the order
  // of the calls for when it wakes (at once, in the step or frame under way when the calls
  // have not reached it yet). For one with nothing to do until something it waits for wakes it.
  void setFixedUpdateAsleep(bool asleep) { setAsleep(0, asleep); }
  bool fixedUpdateAsleep() const { return asleep_ & 1; }
  void setUpdateAsleep(bool asleep) { setAsleep(1, asleep); }
  bool updateAsleep() const { return asleep_ & 2; }

  // Keeps its update and lateUpdate while the game is paused (a full-screen advert over it);
  // its routines and calls by name wait like everyone else's.
  bool runsWhilePaused = false;

 protected:
  void onEnabledChanged() override;

 private:
  friend class Engine;
  friend class GameObject;
  static GameObject* objectOf(GameObject* g) { return g; }
  static GameObject* objectOf(Component* c) { return c ? c->gameObject() : nullptr; }
  // The flags the per-frame calls read come first, beside the vtable pointer.
  bool awoken_ = false;
  bool started_ = false;
  bool noUpdate_ = false, noFixedUpdate_ = false, noLateUpdate_ = false;
  bool enabledCalled_ = false;  // onEnable has run without a matching onDisable
  uint8_t asleep_ = 0;          // bit per engine list it is left out of while asleep
  void setAsleep(size_t phase, bool asleep);
  uint8_t inPhases_ = 0;      // bit per engine list of fixed, frame and late calls it is in
  int32_t routineCount_ = 0;  // its routines the engine still holds
  uint64_t attachSeq_ = 0;    // order of attaching, the order of the per-frame calls
  std::unordered_map<std::string, std::function<void()>> methods_;
  std::unordered_map<std::string, std::function<GameObject*()>> fields_;
};

template <>
struct ComponentKindOf<Behaviour> {
  static constexpr uint8_t value = Component::kBehaviour;
};
template <>
struct ComponentKindOf<Collider> {
  static constexpr uint8_t value = Component::kCollider;
};
template <>
struct ComponentKindOf<Rigidbody> {
  static constexpr uint8_t value = Component::kRigidbody;
};

// `c` as T, or null: by its kind bit for the engine's classes, else by dynamic_cast.
template <class T>
T* componentAs(Component* c) {
  if constexpr (ComponentKindOf<T>::value != 0)
    return (c->kinds() & ComponentKindOf<T>::value) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    ++version_;
  }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q) {
    localRotation_ = q;
    ++version_;
    ++turnVersion_;
  }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    ++version_;
    ++turnVersion_;
  }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) {
    localRotation_ = Quat::euler(e);
    ++version_;
    ++turnVersion_;
  }

  // A root's world placement is its local one (the common case, answered inline).
  Vec3 position() const { return parent_ ? chainPosition() : localPosition_; }
  void setPosition(Vec3 world) {
    if (parent_) {
      setChainPosition(world);
      return;
    }
    localPosition_ = world;
    ++version_;
  }
  Quat rotation() const { return parent_ ? chainRotation() : localRotation_; }
  void setRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
  // Scale of the whole chain (ignores rotation skew).
  Vec3 lossyScale() const;

  // World position, rotation and scale in one walk up the parents.
  void worldPose(Vec3& pos, Quat& rot, Vec3& scl) const {
    if (parent_) {
      chainPose(pos, rot, scl);
      return;
    }
    pos = localPosition_;
    rot = localRotation_;
    scl = localScale_;
  }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  enum class Space { Self, World };
  void translate(Vec3 d, Space space = Space::Self);
  // Rotates by euler degrees, about local axes (Self) or world axes (World).
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void lookAt(Vec3 worldTarget, Vec3 up = Vec3::up());
  void lookAt(const Transform& target) { lookAt(target.position()); }

  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }

  Transform* parent() const { return parent_; }
  // Reparents; with worldPositionStays the world placement is kept.
  void setParent(Transform* p, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* getChild(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(i)];
  }
  const std::vector<Transform*>& children() const { return children_; }
  int siblingIndex() const;
  void setSiblingIndex(int i);
  // Direct child by name, or a path "a/b/c".
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& t) const;
  Transform* root();

  // Grows with every change of this transform's local placement; the sum over a transform and
  // its parents changes whenever its world placement may have (reparenting aside).
  uint32_t version() const { return version_; }
  uint64_t chainVersion() const {
    uint64_t v = 0;
    for (const Transform* t = this; t; t = t->parent_) v += t->version_;
    return v;
  }

 private:
  friend class GameObject;
  friend class Engine;
  Vec3 chainPosition() const;
  void setChainPosition(Vec3 world);
  Quat chainRotation() const;
  void chainPose(Vec3& pos, Quat& rot, Vec3& scl) const;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  uint32_t version_ = 0;
  uint32_t turnVersion_ = 0;  // grows with every change of the local rotation or scale, and of the parent
  // The parent's own turn and scale applied to this transform's local position (while version_
  // and the parent's turnVersion_ are still the two in turnedPosFor_), and to its local rotation
  // and scale (while turnVersion_ and the parent's are those in turnedRotFor_): the first level
  // up the chain, the same sums as the walk makes there.
  mutable uint32_t turnedPosFor_[2] = {~0u, ~0u}, turnedRotFor_[2] = {~0u, ~0u};
  mutable Vec3 turnedPos_, turnedScl_;
  mutable Quat turnedRot_;
  Vec3 turnedPosition() const;
  void turnedRotationScale(Quat& rot, Vec3& scl) const;
  // World position as last worked out, valid while chainVersion() is still posVersion_; the
  // whole pose (position, rotation, scale) while it is still poseVersion_.
  mutable uint64_t posVersion_ = ~0ull;
  mutable uint64_t poseVersion_ = ~0ull;
  mutable Vec3 pos_;
  mutable Quat rot_;
  mutable Vec3 scl_;
};

class GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeCache_ >= 0 ? activeCache_ != 0 : workOutActivity(); }
  void setActive(bool on);

  const LifeToken& lifeToken() const { return life_; }
  bool alive() const { return life_->alive; }
  bool pendingDestroy() const { return pendingDestroy_; }
  // Survives scene loads (must be a root object; a child is detached first).
  void dontDestroyOnLoad();
  bool persistent() const { return persistent_; }
  // Which scene load created it (0 for objects created outside any scene).
  int sceneGeneration() const { return sceneGeneration_; }

  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = componentAs<T>(c.get()); t && c->alive()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = componentAs<T>(c.get()); t && c->alive()) out.push_back(t);
    return out;
  }
  // Searches this object, then its children depth first; inactive ones only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* ch : transform_.children())
      if (auto* t = ch->gameObject()->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() {
    for (GameObject* g = this; g; g = g->transform_.parent() ? g->transform_.parent()->gameObject() : nullptr)
      if (auto* t = g->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the method registered under `name` on every behaviour of this object.
  void sendMessage(const std::string& name);

 private:
  friend class Engine;
  friend class Component;
  friend class Transform;
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (Transform* ch : transform_.children()) ch->gameObject()->collectInChildren<T>(out, includeInactive);
  }
  void attach(std::unique_ptr<Component> c);

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  LifeToken life_ = std::make_shared<Life>();
  bool activeSelf_ = true;
  // activeInHierarchy as last worked out, -1 when unknown. Known only where every parent's is
  // known too: a change of activity or parent forgets it over the subtree below.
  mutable int8_t activeCache_ = -1;
  void forgetActivity();
  bool workOutActivity() const;
  bool pendingDestroy_ = false;
  bool persistent_ = false;
  bool awakePending_ = true;  // not yet through its first activation
  int sceneGeneration_ = 0;
  size_t index_ = 0;  // slot in the engine's object list
};

inline Transform& Component::transform() const { return gameObject_->transform(); }
inline bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}
inline Engine& Component::engine() const { return gameObject_->engine(); }

}  // namespace pc
