// The engine context: construction, the frame in its fixed order, pausing, the per-frame
// calls, animation clocks, platform conveniences and the main-thread queue.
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
  for (auto& q : routines_) q.clear();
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
      joinPhases(b);
      b->start();
    }
  }
}

void Engine::callPhase(Phase phase) {
  const size_t p = static_cast<size_t>(phase);
  const uint8_t bit = static_cast<uint8_t>(1u << p);
  auto& list = phaseCalls_[p];
  auto after = [&list](uint64_t seq) {
    return static_cast<size_t>(
        std::upper_bound(list.begin(), list.end(), seq, [](uint64_t v, const PhaseCall& c) { return v < c.seq; }) -
        list.begin());
  };
  // Behaviours attached during the calls wait for the next phase; one enabled during them is
  // called in this phase when it comes after the one being called.
  const uint64_t limit = nextAttachSeq_;
  phaseShifted_[p] = false;
  for (size_t i = 0; i < list.size();) {
    const PhaseCall call = list[i];
    if (call.seq >= limit) break;
    // Listed means enabled, started and not being removed.
    Behaviour* beh = call.b;
    if (beh && (pauseDepth_ == 0 || beh->runsWhilePaused)) {
      bool none = false;
      switch (phase) {
        case Phase::Fixed:
          beh->fixedUpdate();
          none = beh->noFixedUpdate_;
          break;
        case Phase::Update:
          beh->update();
          none = beh->noUpdate_;
          break;
        case Phase::Late:
          beh->lateUpdate();
          none = beh->noLateUpdate_;
          break;
      }
      // The call was the empty default: this behaviour has no such step.
      if (none && (beh->inPhases_ & bit) && !phaseShifted_[p] && list[i].b == beh) {
        list[i].b = nullptr;
        beh->inPhases_ &= static_cast<uint8_t>(~bit);
        ++phaseHoles_[p];
      }
    }
    if (phaseShifted_[p]) {
      phaseShifted_[p] = false;
      i = after(call.seq);
    } else {
      ++i;
    }
  }
}

void Engine::joinPhases(Behaviour* b) {
  if (!b->enabledCalled_ || !b->started_ || b->gameObject()->pendingDestroy_) return;
  for (size_t p = 0; p < 3; ++p) {
    const uint8_t bit = static_cast<uint8_t>(1u << p);
    const bool lacks = (b->asleep_ & bit) || (p == 0 ? b->noFixedUpdate_ : p == 1 ? b->noUpdate_ : b->noLateUpdate_);
    if ((b->inPhases_ & bit) || lacks) continue;
    auto& list = phaseCalls_[p];
    b->inPhases_ |= bit;
    if (list.empty() || list.back().seq < b->attachSeq_) {
      list.push_back({b->attachSeq_, b});
      continue;
    }
    auto it = std::lower_bound(list.begin(), list.end(), b->attachSeq_,
                               [](const PhaseCall& c, uint64_t v) { return c.seq < v; });
    if (it != list.end() && it->seq == b->attachSeq_) {  // its own hole
      it->b = b;
      --phaseHoles_[p];
    } else {
      list.insert(it, {b->attachSeq_, b});
      phaseShifted_[p] = true;
    }
  }
}

void Engine::leavePhases(Behaviour* b) {
  for (size_t p = 0; p < 3; ++p) leavePhase(b, p);
}

void Engine::leavePhase(Behaviour* b, size_t p) {
  const uint8_t bit = static_cast<uint8_t>(1u << p);
  if (!(b->inPhases_ & bit)) return;
  auto& list = phaseCalls_[p];
  auto it = std::lower_bound(list.begin(), list.end(), b->attachSeq_,
                             [](const PhaseCall& c, uint64_t v) { return c.seq < v; });
  assert(it != list.end() && it->b == b);
  it->b = nullptr;
  b->inPhases_ &= static_cast<uint8_t>(~bit);
  ++phaseHoles_[p];
}

void Engine::sweepPhases() {
  for (size_t p = 0; p < 3; ++p) {
    auto& list = phaseCalls_[p];
    if (phaseHoles_[p] < 64 || phaseHoles_[p] * 4 < list.size()) continue;
    list.erase(std::remove_if(list.begin(), list.end(), [](const PhaseCall& c) { return !c.b; }), list.end());
    phaseHoles_[p] = 0;
  }
}

void Engine::advanceAnimated(float dt) {
  size_t n = animated_.size();
  for (size_t i = 0; i < n; ++i) {
    // Read in place: a copy of the entry would copy its life token (two atomic counts). What
    // the calls below add may move the list, so only the component and kind are kept.
    const Animated& entry = animated_[i];
    if (!entry.life->alive) continue;
    Component* const c = entry.c;
    const AnimKind kind = entry.kind;
    if (!c->isActiveAndEnabled()) continue;
    switch (kind) {
      case AnimKind::Animator: static_cast<Animator*>(c)->advance(dt); break;
      case AnimKind::Tween: {
        auto* tw = static_cast<MoveTween*>(c);
        tw->step(dt);
        if (tw->finished()) {
          auto done = std::move(tw->onComplete);
          destroy(tw);
          if (done) done();
        }
        break;
      }
      case AnimKind::Particles: {
        auto* ps = static_cast<ParticleSystem*>(c);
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

}  // namespace pc
