// Object lifecycle: creation, attaching components, waking, activation, enabling, removal
// (deferred and immediate) and searches.
#include "engine/engine.h"

#include <algorithm>
#include <cassert>

#include "engine/components.h"

namespace pc {

// ============================================================== objects

GameObject* Engine::createObject(const std::string& name, Transform* parent) {
  auto obj = std::make_unique<GameObject>(*this, name);
  GameObject* raw = obj.get();
  // Kept equal to the object's slot in objects_, so destroyNow can take it out of the list without
  // a search.
  raw->index_ = objects_.size();
  raw->sceneGeneration_ = sceneGeneration_;
  objects_.push_back(std::move(obj));
  // Linked before the activity test below, which looks at the parents too: under an inactive
  // parent the object stays pending and wakes when activationChanged reaches it.
  if (parent) raw->transform_.setParent(parent, false);
  if (awakeSuspend_ > 0) {
    awakeQueue_.emplace_back(raw, raw->lifeToken());
  } else if (raw->activeInHierarchy()) {
    raw->awakePending_ = false;  // components wake as they are attached
  }
  return raw;
}

// Registers the component with the subsystems its kind needs, then wakes it here if the object is
// already up. On a pending object that part is left to wakeObject.
void Engine::componentAttached(Component* c) {
  GameObject* obj = c->gameObject();
  // Numbered before anything can enable it, since the phase lists are kept in the order of this
  // number.
  if (auto* b = c->as<Behaviour>(Component::kBehaviour)) b->attachSeq_ = nextAttachSeq_++;
  if (c->as<Animator>(Component::kAnimator))
    animated_.push_back({c, c->lifeToken(), AnimKind::Animator});
  else if (c->as<MoveTween>(Component::kTween))
    animated_.push_back({c, c->lifeToken(), AnimKind::Tween});
  else if (c->as<ParticleSystem>(Component::kParticles))
    animated_.push_back({c, c->lifeToken(), AnimKind::Particles});
  if (auto* col = c->as<Collider>(Component::kCollider)) physics_.add(col);
  if (auto* rb = c->as<Rigidbody>(Component::kRigidbody)) physics_.addBody(rb);
  if (auto* ps = c->as<ParticleSystem>(Component::kParticles);
      ps && ps->playOnAwake && !obj->awakePending_ && obj->activeInHierarchy())
    ps->play();
  if (!obj->awakePending_ && obj->activeInHierarchy()) {
    if (auto* b = c->as<Behaviour>(Component::kBehaviour)) {
      // Set before the call, so that switching the behaviour on from inside its own awake() gets
      // past the awoken_ test in componentEnabledChanged.
      b->awoken_ = true;
      b->awake();
      // Asked again because awake() may have destroyed or disabled the behaviour, or switched its
      // object off.
      if (b->alive() && b->enabled() && obj->activeInHierarchy()) enableBehaviour(b);
    }
  }
}

void Engine::resumeAwake() {
  assert(awakeSuspend_ > 0);
  // Suspensions nest. A scene builder that instantiates a template takes the count 1, 2, 1, 0, and
  // the objects wake at the 0, when the whole scene stands.
  if (--awakeSuspend_ == 0) wakePending();
}

void Engine::wakePending() {
  // An awake() may create objects under a new suspension and refill the queue, so batches are
  // taken until none is left; the swap keeps the vector being walked from growing. Inactive
  // objects drop out here still pending, and activationChanged wakes them later.
  while (!awakeQueue_.empty()) {
    std::vector<std::pair<GameObject*, LifeToken>> batch;
    batch.swap(awakeQueue_);
    for (auto& [obj, life] : batch)
      if (life->alive && obj->awakePending_ && obj->activeInHierarchy()) wakeObject(obj);
  }
}

void Engine::wakeObject(GameObject* obj) {
  // Cleared first, so components added by an awake() below wake at once in componentAttached. The
  // loop then meets them again, and awoken_ and enabledCalled_ keep awake() and onEnable() from
  // running twice.
  obj->awakePending_ = false;
  // Index loop: an awake may add components.
  for (size_t i = 0; i < obj->components_.size(); ++i) {
    Component* c = obj->components_[i].get();
    if (!c->alive()) continue;
    if (auto* ps = c->as<ParticleSystem>(Component::kParticles); ps && ps->playOnAwake) ps->play();
    auto* b = c->as<Behaviour>(Component::kBehaviour);
    if (!b) continue;
    if (!b->awoken_) {
      b->awoken_ = true;
      b->awake();
    }
    // Enabling happens inside the loop: one component gets awake() and onEnable() before the next
    // one gets its awake().
    if (b->alive() && b->enabled() && obj->alive() && obj->activeInHierarchy()) enableBehaviour(b);
  }
}

// enabledCalled_ pairs the callbacks: a second enable without a disable between them does nothing,
// so several paths may ask for it. It is set before onEnable(), so a behaviour that disables
// itself there still gets its onDisable().
void Engine::enableBehaviour(Behaviour* b) {
  if (b->enabledCalled_) return;
  b->enabledCalled_ = true;
  joinPhases(b);
  b->onEnable();
  // A behaviour that was started before and is enabled again is not queued for a second start.
  if (!b->started_) startQueue_.emplace_back(b, b->lifeToken());
}

void Engine::disableBehaviour(Behaviour* b) {
  // Behaviours that were not enabled, such as those that have not woken yet, get no onDisable().
  if (!b->enabledCalled_) return;
  b->enabledCalled_ = false;
  leavePhases(b);
  b->onDisable();
}

void Engine::activationChanged(GameObject* root, bool nowActive) {
  // Pre-order over the part of the subtree whose activity follows `root`.
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (nowActive) {
      // Colliders are brought back before the behaviours of this object run their callbacks.
      for (auto& c : g->components_)
        if (auto* col = c->as<Collider>(Component::kCollider)) physics_.revalidate(col);
      if (g->awakePending_) {
        if (awakeSuspend_ == 0) wakeObject(g);
        // else: woken when the template or scene completes
      } else {
        for (size_t i = 0; i < g->components_.size(); ++i) {
          auto* b = g->components_[i]->as<Behaviour>(Component::kBehaviour);
          if (b && b->alive() && b->enabled() && b->awoken_) enableBehaviour(b);
        }
      }
    } else {
      // Index loop, because onDisable() may add components and move the vector's storage.
      for (size_t i = 0; i < g->components_.size(); ++i) {
        if (auto* col = g->components_[i]->as<Collider>(Component::kCollider)) physics_.invalidate(col);
        auto* b = g->components_[i]->as<Behaviour>(Component::kBehaviour);
        if (b && b->alive()) {
          disableBehaviour(b);
          stopRoutines(b, nullptr);  // routines end with their object's activity
        }
      }
    }
    // A child whose own flag is off was inactive before and stays so, hence its subtree is passed
    // over. Pushing from last to first makes the first child come off the stack first: for
    // children B, C the order is B, B's subtree, C.
    auto& ch = g->transform_.children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if ((*it)->owner_->activeSelf_) stack.push_back((*it)->owner_);
  }
}

void Engine::componentEnabledChanged(Component* c) {
  auto* b = c->as<Behaviour>(Component::kBehaviour);
  // One that has not woken yet needs nothing here; waking looks at enabled() itself.
  if (!b || !b->gameObject() || !b->gameObject()->activeInHierarchy() || !b->awoken_) return;
  if (b->enabled())
    enableBehaviour(b);
  else
    disableBehaviour(b);
}

void Engine::destroy(GameObject* obj, float delay) {
  // A second request for an object already marked is ignored, so it is not queued twice.
  if (!obj || !obj->alive() || obj->pendingDestroy_) return;
  if (delay > 0) {
    // The object is not marked yet, so searches still find it until the time comes. Destroyed at
    // time 10 with a delay of 2, it goes in the first processDestroys at time 12 or later.
    delayedDestroys_.emplace_back(obj, obj->lifeToken(), time_.time() + delay);
    return;
  }
  // The whole subtree is marked, which hides it from searches and makes a later destroy of a child
  // return early. Just the top object is queued, because destroyNow gathers the subtree again.
  std::vector<GameObject*> stack{obj};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->pendingDestroy_ = true;
    for (auto& c : g->components_) {
      if (auto* col = c->as<Collider>(Component::kCollider)) physics_.invalidate(col);
      if (auto* b = c->as<Behaviour>(Component::kBehaviour)) leavePhases(b);  // no more per-frame calls
    }
    for (Transform* c : g->transform_.children_) stack.push_back(c->owner_);
  }
  destroyQueue_.push_back(obj);
}

void Engine::destroy(Component* c) {
  if (!c || !c->alive()) return;
  // The same component may be queued twice; the life token makes processDestroys skip the second
  // entry.
  componentDestroyQueue_.emplace_back(c, c->lifeToken());
}

void Engine::processDestroys() {
  // Delayed removals that are due (their objects may be gone by now).
  for (size_t i = 0; i < delayedDestroys_.size();) {
    // Copied out, not referenced, since the erase below overwrites this element before obj is
    // used.
    auto [obj, life, due] = delayedDestroys_[i];
    if (!life->alive) {
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
    } else if (time_.time_ >= due) {
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
      destroy(obj);
    } else {
      ++i;
    }
  }
  // onDisable() and onDestroy() may ask for more removals; these go in a further round of the same
  // pass.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<std::pair<Component*, LifeToken>> comps;
    comps.swap(componentDestroyQueue_);
    for (auto& entry : comps) {
      Component* c = entry.first;
      // The component may have gone with its object meanwhile.
      if (!entry.second->alive) continue;
      GameObject* g = c->gameObject();
      if (auto* b = c->as<Behaviour>(Component::kBehaviour)) {
        // On an inactive object the behaviour was already disabled when the activity ended.
        if (g->activeInHierarchy()) disableBehaviour(b);
        b->onDestroy();
        cancelInvokes(b, nullptr);
        stopRoutines(b, nullptr);
      }
      if (auto* col = c->as<Collider>(Component::kCollider)) physics_.remove(col);
      if (auto* rb = c->as<Rigidbody>(Component::kRigidbody)) physics_.removeBody(rb);
      if (auto* b = c->as<Behaviour>(Component::kBehaviour)) leavePhases(b);
      // The token outlives the component, so it must be switched off before the erase frees the
      // memory: the lists that hold raw pointers test it first.
      c->life_->alive = false;
      auto& v = g->components_;
      v.erase(std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }));
    }
    std::vector<GameObject*> objs;
    objs.swap(destroyQueue_);
    for (GameObject* g : objs)
      if (g->alive()) destroyNow(g);
  }
  // Forget dead registry entries.
  sweepPhases();
  animated_.erase(std::remove_if(animated_.begin(), animated_.end(), [](const Animated& a) { return !a.life->alive; }),
                  animated_.end());
}

// Removes a subtree in passes, so that onDisable() has run across it before the first onDestroy(),
// and the tokens go dead after the last callback. Until then callbacks can still reach the other
// objects of the subtree.
void Engine::destroyNow(GameObject* root) {
  // Collect the subtree in pre-order.
  std::vector<GameObject*> all;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    all.push_back(g);
    auto& ch = g->transform_.children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->owner_);
  }
  for (GameObject* g : all) {
    g->pendingDestroy_ = true;
    if (!g->activeInHierarchy()) continue;
    for (auto& c : g->components_)
      if (auto* b = c->as<Behaviour>(Component::kBehaviour)) disableBehaviour(b);
  }
  // A behaviour that never woke gets no onDestroy() either.
  for (GameObject* g : all)
    for (size_t i = 0; i < g->components_.size(); ++i)
      if (auto* b = g->components_[i]->as<Behaviour>(Component::kBehaviour); b && b->awoken_) b->onDestroy();
  for (GameObject* g : all) {
    for (auto& c : g->components_) {
      if (auto* b = c->as<Behaviour>(Component::kBehaviour)) {
        cancelInvokes(b, nullptr);
        stopRoutines(b, nullptr);
        leavePhases(b);
      }
      if (auto* col = c->as<Collider>(Component::kCollider)) physics_.remove(col);
      if (auto* rb = c->as<Rigidbody>(Component::kRigidbody)) physics_.removeBody(rb);
      c->life_->alive = false;
    }
    g->life_->alive = false;
  }
  // Only the top object has a parent that stays behind; links inside the subtree go with it.
  if (Transform* p = root->transform_.parent_) {
    auto& sib = p->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &root->transform_));
    root->transform_.parent_ = nullptr;
    root->forgetActivity();
  }
  // Free children before parents are gone from the list; order does not matter for memory.
  for (GameObject* g : all) {
    // Fills the gap with the last object. With 5 objects and idx 1, the one in slot 4 moves to
    // slot 1, takes index_ 1, and the list shrinks to 4. This is why the list has no lasting
    // order.
    size_t idx = g->index_;
    assert(objects_[idx].get() == g);
    if (idx != objects_.size() - 1) {
      std::swap(objects_[idx], objects_.back());
      objects_[idx]->index_ = idx;
    }
    objects_.pop_back();
  }
}

// With duplicate names the first in objects_ wins, and removals can change which one that is.
GameObject* Engine::find(const std::string& name) const {
  for (auto& o : objects_)
    if (o->name_ == name && !o->pendingDestroy_ && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* Engine::findWithTag(const std::string& tag) const {
  for (auto& o : objects_)
    if (o->tag_ == tag && !o->pendingDestroy_ && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::findGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->tag_ == tag && !o->pendingDestroy_ && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

// Unlike the searches, this includes inactive objects and those marked for removal but not yet
// removed.
std::vector<GameObject*> Engine::allObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_) out.push_back(o.get());
  return out;
}

}  // namespace pc
