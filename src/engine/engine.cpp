#include "engine/engine.h"

#include <algorithm>
#include <cassert>

#include "engine/components.h"

namespace pc {

Engine::Engine() {
  defaultAudio_ = std::make_unique<RecordingAudio>(*this);
  audio_ = defaultAudio_.get();
  profile_ = std::make_unique<MemoryProfileStore>();
}

Engine::~Engine() {
  // Tear the world down with the normal removal rules, so onDestroy runs everywhere.
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->transform().parent()) roots.push_back(o.get());
  for (auto* r : roots)
    if (r->alive()) destroyNow(r);
  routines_.clear();
}

// ============================================================== the frame

void Engine::frame(float realDt) {
  if (realDt < 0) realDt = 0;
  if (realDt > Time::kMaximumDeltaTime) realDt = Time::kMaximumDeltaTime;
  Time& t = time_;
  const bool paused = gamePaused();
  t.unscaledDeltaTime_ = realDt;
  t.deltaTime_ = paused ? 0.f : realDt * t.timeScale_;
  if (t.frameCount_ > 0) {
    t.time_ += t.deltaTime_;
    t.unscaledTime_ += realDt;
  }

  // 1. input is in place; answers of services arrive here.
  pumpPosted();

  // 2. fixed steps (none while paused: no game time passes)
  t.fixedAccumulator_ += t.deltaTime_;
  while (!paused && t.fixedAccumulator_ >= t.fixedDeltaTime_ - 1e-6) {
    t.fixedAccumulator_ -= t.fixedDeltaTime_;
    t.inFixedStep_ = true;
    runStarts();
    callPhase(Phase::Fixed);
    physics_.step(t.fixedDeltaTime_);
    runRoutines(WaitKind::FixedUpdate);
    t.fixedTime_ += t.fixedDeltaTime_;
    ++t.fixedStepCount_;
    t.inFixedStep_ = false;
  }

  // 3. update
  runStarts();
  callPhase(Phase::Update);

  // 4. frame routines and due calls by name
  if (!paused) {
    runRoutines(WaitKind::NextFrame);
    runInvokes();
  }

  // 5. lateUpdate, then animation clocks and tweens
  callPhase(Phase::Late);
  if (!paused) advanceAnimated(t.deltaTime_);

  // 6. render
  if (renderHook) renderHook();

  // 7. end of frame
  if (!paused) runRoutines(WaitKind::EndOfFrame);

  // 8. removals, then a pending scene load
  processDestroys();
  if (pendingScene_ >= 0) {
    int n = pendingScene_;
    pendingScene_ = -1;
    buildScene(n);
  }
  input_.endFrame();
  ++t.frameCount_;
}

void Engine::pauseGame() {
  if (pauseDepth_++ == 0 && audio_) audio_->pausedAll(true);
}

void Engine::resumeGame() {
  if (pauseDepth_ == 0) return;
  if (--pauseDepth_ == 0 && audio_) audio_->pausedAll(false);
}

void Engine::runStarts() {
  while (!startQueue_.empty()) {
    std::vector<std::pair<Behaviour*, LifeToken>> batch;
    batch.swap(startQueue_);
    for (auto& [b, life] : batch) {
      if (!life->alive || b->started_ || !b->enabledCalled_ || b->gameObject()->pendingDestroy()) continue;
      b->started_ = true;
      b->start();
    }
  }
}

void Engine::callPhase(Phase phase) {
  size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    auto& [b, life] = behaviours_[i];
    if (!life->alive) continue;
    Behaviour* beh = b;
    if (!beh->enabledCalled_ || !beh->started_ || beh->gameObject()->pendingDestroy_) continue;
    if (pauseDepth_ > 0 && !beh->runsWhilePaused) continue;
    switch (phase) {
      case Phase::Fixed:
        if (!beh->noFixedUpdate_) beh->fixedUpdate();
        break;
      case Phase::Update:
        if (!beh->noUpdate_) beh->update();
        break;
      case Phase::Late:
        if (!beh->noLateUpdate_) beh->lateUpdate();
        break;
    }
  }
}

void Engine::advanceAnimated(float dt) {
  size_t n = animated_.size();
  for (size_t i = 0; i < n; ++i) {
    Animated a = animated_[i];
    if (!a.life->alive || !a.c->isActiveAndEnabled()) continue;
    switch (a.kind) {
      case AnimKind::Animator: static_cast<Animator*>(a.c)->advance(dt); break;
      case AnimKind::Tween: {
        auto* tw = static_cast<MoveTween*>(a.c);
        tw->step(dt);
        if (tw->finished()) {
          auto done = std::move(tw->onComplete);
          destroy(tw);
          if (done) done();
        }
        break;
      }
      case AnimKind::Particles: {
        auto* ps = static_cast<ParticleSystem*>(a.c);
        if (ps->playing_ && !ps->loop && time_.time_ - ps->startedAt_ >= ps->duration) ps->playing_ = false;
        break;
      }
    }
  }
}

// ============================================================== platform conveniences

void Engine::openURL(const std::string& url) {
  if (app_.openURL)
    app_.openURL(url);
  else
    app_.openedUrls.push_back(url);
}

void Engine::quit() {
  app_.quitRequested = true;
  if (app_.quit) app_.quit();
}

void Engine::setClipboard(const std::string& text) {
  if (app_.setClipboard)
    app_.setClipboard(text);
  else
    app_.clipboard = text;
}

std::string Engine::clipboard() { return app_.getClipboard ? app_.getClipboard() : app_.clipboard; }

// ============================================================== objects

GameObject* Engine::createObject(const std::string& name, Transform* parent) {
  auto obj = std::make_unique<GameObject>(*this, name);
  GameObject* raw = obj.get();
  raw->index_ = objects_.size();
  raw->sceneGeneration_ = sceneGeneration_;
  objects_.push_back(std::move(obj));
  if (parent) raw->transform_.setParent(parent, false);
  if (awakeSuspend_ > 0) {
    awakeQueue_.emplace_back(raw, raw->lifeToken());
  } else if (raw->activeInHierarchy()) {
    raw->awakePending_ = false;  // components wake as they are attached
  }
  return raw;
}

void Engine::componentAttached(Component* c) {
  GameObject* obj = c->gameObject();
  if (auto* b = dynamic_cast<Behaviour*>(c)) behaviours_.emplace_back(b, b->lifeToken());
  if (dynamic_cast<Animator*>(c))
    animated_.push_back({c, c->lifeToken(), AnimKind::Animator});
  else if (dynamic_cast<MoveTween*>(c))
    animated_.push_back({c, c->lifeToken(), AnimKind::Tween});
  else if (dynamic_cast<ParticleSystem*>(c))
    animated_.push_back({c, c->lifeToken(), AnimKind::Particles});
  if (auto* col = dynamic_cast<Collider*>(c)) physics_.add(col);
  if (auto* rb = dynamic_cast<Rigidbody*>(c)) physics_.addBody(rb);
  if (auto* ps = dynamic_cast<ParticleSystem*>(c); ps && ps->playOnAwake && !obj->awakePending_ && obj->activeInHierarchy())
    ps->play();
  if (!obj->awakePending_ && obj->activeInHierarchy()) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      b->awoken_ = true;
      b->awake();
      if (b->alive() && b->enabled() && obj->activeInHierarchy()) enableBehaviour(b);
    }
  }
}

void Engine::resumeAwake() {
  assert(awakeSuspend_ > 0);
  if (--awakeSuspend_ == 0) wakePending();
}

void Engine::wakePending() {
  while (!awakeQueue_.empty()) {
    std::vector<std::pair<GameObject*, LifeToken>> batch;
    batch.swap(awakeQueue_);
    for (auto& [obj, life] : batch)
      if (life->alive && obj->awakePending_ && obj->activeInHierarchy()) wakeObject(obj);
  }
}

void Engine::wakeObject(GameObject* obj) {
  obj->awakePending_ = false;
  // Index loop: an awake may add components.
  for (size_t i = 0; i < obj->components_.size(); ++i) {
    Component* c = obj->components_[i].get();
    if (!c->alive()) continue;
    if (auto* ps = dynamic_cast<ParticleSystem*>(c); ps && ps->playOnAwake) ps->play();
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) continue;
    if (!b->awoken_) {
      b->awoken_ = true;
      b->awake();
    }
    if (b->alive() && b->enabled() && obj->alive() && obj->activeInHierarchy()) enableBehaviour(b);
  }
}

void Engine::enableBehaviour(Behaviour* b) {
  if (b->enabledCalled_) return;
  b->enabledCalled_ = true;
  b->onEnable();
  if (!b->started_) startQueue_.emplace_back(b, b->lifeToken());
}

void Engine::disableBehaviour(Behaviour* b) {
  if (!b->enabledCalled_) return;
  b->enabledCalled_ = false;
  b->onDisable();
}

void Engine::activationChanged(GameObject* root, bool nowActive) {
  // Pre-order over the part of the subtree whose activity follows `root`.
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (nowActive) {
      for (auto& c : g->components_)
        if (auto* col = dynamic_cast<Collider*>(c.get())) physics_.revalidate(col);
      if (g->awakePending_) {
        if (awakeSuspend_ == 0) wakeObject(g);
        // else: woken when the template or scene completes
      } else {
        for (size_t i = 0; i < g->components_.size(); ++i) {
          auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
          if (b && b->alive() && b->enabled() && b->awoken_) enableBehaviour(b);
        }
      }
    } else {
      for (size_t i = 0; i < g->components_.size(); ++i) {
        if (auto* col = dynamic_cast<Collider*>(g->components_[i].get())) physics_.invalidate(col);
        auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
        if (b && b->alive()) {
          disableBehaviour(b);
          stopRoutines(b, nullptr);  // routines end with their object's activity
        }
      }
    }
    auto& ch = g->transform_.children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if ((*it)->owner_->activeSelf_) stack.push_back((*it)->owner_);
  }
}

void Engine::componentEnabledChanged(Component* c) {
  auto* b = dynamic_cast<Behaviour*>(c);
  if (!b || !b->gameObject() || !b->gameObject()->activeInHierarchy() || !b->awoken_) return;
  if (b->enabled())
    enableBehaviour(b);
  else
    disableBehaviour(b);
}

void Engine::destroy(GameObject* obj, float delay) {
  if (!obj || !obj->alive() || obj->pendingDestroy_) return;
  if (delay > 0) {
    delayedDestroys_.emplace_back(obj, obj->lifeToken(), time_.time() + delay);
    return;
  }
  std::vector<GameObject*> stack{obj};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->pendingDestroy_ = true;
    for (auto& c : g->components_)
      if (auto* col = dynamic_cast<Collider*>(c.get())) physics_.invalidate(col);
    for (Transform* c : g->transform_.children_) stack.push_back(c->owner_);
  }
  destroyQueue_.push_back(obj);
}

void Engine::destroy(Component* c) {
  if (!c || !c->alive()) return;
  componentDestroyQueue_.emplace_back(c, c->lifeToken());
}

void Engine::processDestroys() {
  // Delayed removals that are due (their objects may be gone by now).
  for (size_t i = 0; i < delayedDestroys_.size();) {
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
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<std::pair<Component*, LifeToken>> comps;
    comps.swap(componentDestroyQueue_);
    for (auto& entry : comps) {
      Component* c = entry.first;
      // The component may have gone with its object meanwhile.
      if (!entry.second->alive) continue;
      GameObject* g = c->gameObject();
      if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (g->activeInHierarchy()) disableBehaviour(b);
        b->onDestroy();
        cancelInvokes(b, nullptr);
        stopRoutines(b, nullptr);
      }
      if (auto* col = dynamic_cast<Collider*>(c)) physics_.remove(col);
      if (auto* rb = dynamic_cast<Rigidbody*>(c)) physics_.removeBody(rb);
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
  auto deadB = [](auto& p) { return !p.second->alive; };
  behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), deadB), behaviours_.end());
  animated_.erase(std::remove_if(animated_.begin(), animated_.end(), [](const Animated& a) { return !a.life->alive; }),
                  animated_.end());
}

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
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) disableBehaviour(b);
  }
  for (GameObject* g : all)
    for (size_t i = 0; i < g->components_.size(); ++i)
      if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get()); b && b->awoken_) b->onDestroy();
  for (GameObject* g : all) {
    for (auto& c : g->components_) {
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
        cancelInvokes(b, nullptr);
        stopRoutines(b, nullptr);
      }
      if (auto* col = dynamic_cast<Collider*>(c.get())) physics_.remove(col);
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) physics_.removeBody(rb);
      c->life_->alive = false;
    }
    g->life_->alive = false;
  }
  if (Transform* p = root->transform_.parent_) {
    auto& sib = p->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &root->transform_));
    root->transform_.parent_ = nullptr;
  }
  // Free children before parents are gone from the list; order does not matter for memory.
  for (GameObject* g : all) {
    size_t idx = g->index_;
    assert(objects_[idx].get() == g);
    if (idx != objects_.size() - 1) {
      std::swap(objects_[idx], objects_.back());
      objects_[idx]->index_ = idx;
    }
    objects_.pop_back();
  }
}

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

std::vector<GameObject*> Engine::allObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_) out.push_back(o.get());
  return out;
}

// ============================================================== templates

void Engine::registerTemplate(const std::string& name, Factory f) { templates_[name] = std::move(f); }

GameObject* Engine::instantiate(const std::string& name, Vec3 position, Quat rotation, Transform* parent) {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    log_.error("Engine", "unknown template '" + name + "'");
    return nullptr;
  }
  suspendAwake();
  GameObject* obj = it->second(*this);
  if (obj) {
    if (parent) obj->transform_.setParent(parent, false);
    obj->transform_.setPosition(position);
    obj->transform_.setRotation(rotation);
  }
  resumeAwake();
  return obj;
}

// ============================================================== scenes

void Engine::registerScene(int index, const std::string& name, SceneBuilder b) {
  scenes_[index] = SceneDef{name, std::move(b)};
}

void Engine::loadScene(int index) {
  if (!scenes_.count(index)) {
    log_.error("Engine", "no scene " + std::to_string(index));
    return;
  }
  pendingScene_ = index;
}

void Engine::loadScene(const std::string& name) {
  for (auto& [i, s] : scenes_)
    if (s.name == name) {
      pendingScene_ = i;
      return;
    }
  log_.error("Engine", "no scene named '" + name + "'");
}

void Engine::loadSceneNow(int index) {
  if (!scenes_.count(index)) {
    log_.error("Engine", "no scene " + std::to_string(index));
    return;
  }
  buildScene(index);
}

void Engine::addSceneLoadListener(std::function<void()> before, std::function<void()> after) {
  sceneListeners_.emplace_back(std::move(before), std::move(after));
}

void Engine::unloadScene() {
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->transform_.parent_ && !o->persistent_) roots.push_back(o.get());
  for (GameObject* r : roots)
    if (r->alive()) destroyNow(r);
  destroyQueue_.clear();
  delayedDestroys_.clear();
  processDestroys();
}

void Engine::buildScene(int index) {
  for (auto& l : sceneListeners_)
    if (l.first) l.first();
  unloadScene();
  ++sceneGeneration_;
  sceneIndex_ = index;
  sceneName_ = scenes_[index].name;
  suspendAwake();
  scenes_[index].build(*this);
  resumeAwake();
  for (auto& l : sceneListeners_)
    if (l.second) l.second();
}

// ============================================================== main-thread queue

void Engine::post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postMutex_);
  posted_.push_back(std::move(fn));
}

void Engine::pumpPosted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(postMutex_);
    batch.swap(posted_);
  }
  for (auto& fn : batch) fn();
}

// ============================================================== calls by name

void Engine::scheduleInvoke(Behaviour* b, const std::string& name, float delay, float rate) {
  invokes_.push_back(Invoke{b, b->lifeToken(), name, time_.time() + std::max(0.f, delay), rate, invokeSeq_++});
}

void Engine::cancelInvokes(Behaviour* b, const std::string* name) {
  for (auto& inv : invokes_)
    if (inv.owner == b && (!name || inv.name == *name)) inv.life.reset();
}

bool Engine::isInvoking(const Behaviour* b, const std::string& name) const {
  for (auto& inv : invokes_)
    if (inv.owner == b && inv.life && inv.life->alive && inv.name == name) return true;
  return false;
}

void Engine::runInvokes() {
  double now = time_.time_;
  // Due calls in order of due time, then of scheduling; a call scheduled by one of them for
  // now runs in the next frame.
  std::vector<size_t> due;
  for (size_t i = 0; i < invokes_.size(); ++i)
    if (invokes_[i].life && invokes_[i].life->alive && invokes_[i].due <= now + 1e-9) due.push_back(i);
  std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    if (invokes_[a].due != invokes_[b].due) return invokes_[a].due < invokes_[b].due;
    return invokes_[a].seq < invokes_[b].seq;
  });
  std::vector<uint64_t> seqs;
  for (size_t i : due) seqs.push_back(invokes_[i].seq);
  for (uint64_t seq : seqs) {
    auto it = std::find_if(invokes_.begin(), invokes_.end(), [seq](const Invoke& v) { return v.seq == seq; });
    if (it == invokes_.end() || !it->life || !it->life->alive) continue;
    Behaviour* owner = it->owner;
    std::string name = it->name;
    if (it->rate < 0) {
      it->life.reset();
    } else {
      it->due += std::max(it->rate, 1e-4f);
      if (it->due <= now) it->due = now + it->rate;  // never more than once a frame
    }
    if (!owner->callMethod(name)) log_.warn("Engine", "no method '" + name + "' to invoke on " + owner->typeName());
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invoke& v) { return !v.life || !v.life->alive; }),
                 invokes_.end());
}

// ============================================================== routines

namespace {
using H = Routine::Handle;

// The routine a chain is currently waiting in (the innermost awaited child).
H innermost(H h) {
  while (h.promise().child && !h.promise().child.done()) h = h.promise().child;
  return h;
}

// Resumes a chain at its innermost routine; finished children hand control back to their
// parents at once; a newly awaited child runs at once up to its first wait.
void resumeChain(H h) {
  auto& p = h.promise();
  if (p.child) {
    if (!p.child.done()) {
      resumeChain(p.child);
      if (!p.child.done()) return;
    }
    if (p.child.promise().error) {
      auto err = p.child.promise().error;
      p.child.destroy();
      p.child = {};
      std::rethrow_exception(err);
    }
    p.child.destroy();
    p.child = {};
  }
  h.resume();
  if (p.error) std::rethrow_exception(p.error);
  while (p.child && !h.done()) {
    resumeChain(p.child);
    if (!p.child.done()) return;
    p.child.destroy();
    p.child = {};
    h.resume();
    if (p.error) std::rethrow_exception(p.error);
  }
}
}  // namespace

RoutineHandle Engine::startRoutine(Behaviour* owner, const std::string& name, Routine r) {
  if (!r.valid()) return {};
  if (!owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
    log_.warn("Engine", "routine '" + name + "' not started: " + owner->typeName() + " is inactive");
    return {};
  }
  auto e = std::make_unique<RoutineEntry>();
  e->id = nextRoutineId_++;
  e->owner = owner;
  e->life = owner->lifeToken();
  e->name = name;
  e->routine = std::move(r);
  RoutineEntry* raw = e.get();
  routines_.push_back(std::move(e));
  RoutineHandle h{raw->id};
  advance(*raw);
  return h;
}

bool Engine::advance(RoutineEntry& e) {
  // A routine that throws is stopped and logged; the frame and every other routine go on.
  try {
    resumeChain(e.routine.handle());
  } catch (const std::exception& ex) {
    return routineFailed(e, ex.what());
  } catch (...) {
    return routineFailed(e, "an unknown exception");
  }
  if (e.routine.done()) {
    e.dead = true;
    return false;
  }
  setWait(e);
  return true;
}

bool Engine::routineFailed(RoutineEntry& e, const std::string& what) {
  log_.error("Engine", "routine '" + e.name + "' of " + e.owner->typeName() + " stopped: " + what);
  e.dead = true;
  return false;
}

void Engine::setWait(RoutineEntry& e) {
  auto& p = innermost(e.routine.handle()).promise();
  e.wait = p.wait;
  switch (p.wait) {
    case WaitKind::Seconds: e.resumeAt = time_.time() + p.seconds; break;
    case WaitKind::SecondsRealtime: e.resumeAt = time_.unscaledTime_ + p.seconds; break;
    case WaitKind::FixedUpdate: e.stamp = time_.fixedStepCount_; break;
    default: e.stamp = time_.frameCount_; break;
  }
}

void Engine::stopRoutines(Behaviour* owner, const std::string* name) {
  for (auto& e : routines_)
    if (!e->dead && e->owner == owner && (!name || e->name == *name)) e->dead = true;
}

void Engine::stopRoutine(RoutineHandle h) {
  for (auto& e : routines_)
    if (e->id == h.id) e->dead = true;
}

void Engine::runRoutines(WaitKind phase) {
  uint64_t frame = time_.frameCount_;
  uint64_t step = time_.fixedStepCount_;
  double now = time_.time_;
  double real = time_.unscaledTime_;
  std::vector<RoutineEntry*> ready;
  for (auto& up : routines_) {
    RoutineEntry& e = *up;
    if (e.dead || !e.life->alive) continue;
    bool go = false;
    switch (phase) {
      case WaitKind::FixedUpdate: go = e.wait == WaitKind::FixedUpdate && e.stamp <= step; break;
      case WaitKind::EndOfFrame: go = e.wait == WaitKind::EndOfFrame && e.stamp <= frame; break;
      case WaitKind::NextFrame:
        switch (e.wait) {
          case WaitKind::NextFrame: go = e.stamp < frame; break;
          case WaitKind::Seconds: go = now >= e.resumeAt - 1e-9; break;
          case WaitKind::SecondsRealtime: go = real >= e.resumeAt - 1e-9; break;
          case WaitKind::Until: {
            auto& p = innermost(e.routine.handle()).promise();
            go = e.stamp < frame && (!p.until || p.until());
            break;
          }
          default: break;
        }
        break;
      default: break;
    }
    if (go) ready.push_back(&e);
  }
  for (RoutineEntry* e : ready)
    if (!e->dead && e->life->alive) advance(*e);
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::unique_ptr<RoutineEntry>& e) { return e->dead || !e->life->alive; }),
                  routines_.end());
}

}  // namespace pc
