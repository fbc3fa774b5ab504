// The scheduler: calls by method name (delayed and repeating) and frame-stepped routines.
#include "engine/engine.h"

#include <algorithm>
#include <limits>

namespace pc {

// ============================================================== calls by name

void Engine::scheduleInvoke(Behaviour* b, const std::string& name, float delay, float rate) {
  // A negative delay counts as zero: at time 5 a delay of -1 gives a due time of 5. The sequence
  // number orders calls with equal due times and identifies the entry later.
  invokes_.push_back(Invoke{b, b->lifeToken(), name, time_.time() + std::max(0.f, delay), rate, invokeSeq_++});
  invokesDueFrom_ = std::min(invokesDueFrom_, invokes_.back().due);
}

void Engine::cancelInvokes(Behaviour* b, const std::string* name) {
  // Cancelling just drops the token and leaves the entry in place, because this may be called from
  // a method that runInvokes is calling. A null name cancels every call of the owner.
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
  // invokesDueFrom_ is a lower bound, so most frames end here without walking the list. The small
  // margin lets a call run whose due time lies above now by a rounding error.
  if (invokesDueFrom_ > now + 1e-9) return;  // none is due (the calls switched off wait to be dropped)
  // Due calls in order of due time, then of scheduling; a call scheduled by one of them for
  // now runs in the next frame.
  std::vector<size_t> due;
  for (size_t i = 0; i < invokes_.size(); ++i)
    if (invokes_[i].life && invokes_[i].life->alive && invokes_[i].due <= now + 1e-9) due.push_back(i);
  std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    if (invokes_[a].due != invokes_[b].due) return invokes_[a].due < invokes_[b].due;
    return invokes_[a].seq < invokes_[b].seq;
  });
  // From here calls are known by sequence number and looked up afresh, because a called method may
  // add entries and move the storage. One cancelled by an earlier call in this round is passed
  // over.
  std::vector<uint64_t> seqs;
  for (size_t i : due) seqs.push_back(invokes_[i].seq);
  for (uint64_t seq : seqs) {
    auto it = std::find_if(invokes_.begin(), invokes_.end(), [seq](const Invoke& v) { return v.seq == seq; });
    if (it == invokes_.end() || !it->life || !it->life->alive) continue;
    // Owner and name are taken out before the call, which may invalidate the iterator.
    Behaviour* owner = it->owner;
    std::string name = it->name;
    if (it->rate < 0) {
      // Switched off before the call, so isInvoking does not count it while the method runs and
      // the method may schedule itself again.
      it->life.reset();
    } else {
      // Counting from the old due time keeps the rhythm: due 1.0, rate 0.5, now 1.02 gives 1.5.
      // After a long gap, with now 2.3, 1.5 is already past, so the next is 2.8 and the missed
      // calls are not made up.
      it->due += std::max(it->rate, 1e-4f);
      if (it->due <= now) it->due = now + it->rate;  // never more than once a frame
    }
    if (!owner->callMethod(name)) log_.warn("Engine", "no method '" + name + "' to invoke on " + owner->typeName());
  }
  invokes_.erase(
      std::remove_if(invokes_.begin(), invokes_.end(), [](const Invoke& v) { return !v.life || !v.life->alive; }),
      invokes_.end());
  // Worked out again from what is left. With no calls it stays infinite, and later frames return
  // at once until scheduleInvoke lowers it.
  invokesDueFrom_ = std::numeric_limits<double>::infinity();
  for (const Invoke& v : invokes_) invokesDueFrom_ = std::min(invokesDueFrom_, v.due);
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
  // If A awaits B and B awaits C, the recursion goes down to C. Should C finish, B goes on in the
  // same call, and should B finish too, so does A; otherwise the chain stops at the first child
  // still waiting.
  auto& p = h.promise();
  if (p.child) {
    if (!p.child.done()) {
      resumeChain(p.child);
      if (!p.child.done()) return;
    }
    // The error is copied out first, since it lives in the child's frame, which destroy() frees.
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
  // An error passes up through the recursion to advance without resuming the parents that wait on
  // this routine.
  if (p.error) std::rethrow_exception(p.error);
  // A child that ends without waiting lets its parent go on at once, and the parent may then await
  // another, hence a loop.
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
  // Routines end when their object goes inactive, so none may begin on an inactive one.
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
  // Counted before the first run, because stopRoutines returns early at zero and the routine may
  // stop itself in that run.
  ++owner->routineCount_;
  RoutineHandle h{e->id};
  // Runs at once up to its first wait; it can be stopped meanwhile, so it is findable.
  startingRoutines_.push_back(e.get());
  advance(*e);
  startingRoutines_.pop_back();
  // A routine that finished or was stopped in its first run does not enter a queue; the handle
  // returned then matches nothing.
  if (e->dead || !e->life->alive)
    dropRoutine(*e);
  else
    enqueueRoutine(std::move(e));
  return h;
}

Engine::RoutineQueue Engine::queueFor(WaitKind w) {
  switch (w) {
    case WaitKind::FixedUpdate: return kFixedQueue;
    case WaitKind::EndOfFrame: return kEndQueue;
    case WaitKind::NextFrame:
    case WaitKind::Seconds:
    case WaitKind::SecondsRealtime:
    case WaitKind::Until: return kFrameQueue;
    default: return kIdleQueue;
  }
}

void Engine::enqueueRoutine(std::unique_ptr<RoutineEntry> e) {
  auto& q = routines_[queueFor(e->wait)];
  uint64_t id = e->id;
  // Ids rise, so adding at the end is the usual case. But if routine 5 starts routine 6 in its
  // first run, 6 is queued first and 5 must go in before it; routines coming from another queue
  // need the same.
  if (q.empty() || q.back()->id < id) {
    q.push_back(std::move(e));
    return;
  }
  auto at = std::lower_bound(q.begin(), q.end(), id,
                             [](const std::unique_ptr<RoutineEntry>& x, uint64_t v) { return x->id < v; });
  q.insert(at, std::move(e));
}

void Engine::dropRoutine(RoutineEntry& e) {
  // The owner is touched only while its token is alive, because its memory may be gone.
  if (e.life->alive) --e.owner->routineCount_;
}

void Engine::sweepRoutines(RoutineQueue qi) {
  routinesUnswept_[qi] = false;
  auto& q = routines_[qi];
  // Survivors close up in place, keeping id order. With 2 stopped, 4 staying and 7 waiting for
  // another phase, 4 moves to slot 0, 7 goes to its new queue and the size becomes 1.
  std::vector<std::unique_ptr<RoutineEntry>> moved;
  size_t out = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    RoutineEntry& e = *q[i];
    if (e.dead || !e.life->alive) {
      dropRoutine(e);
      q[i].reset();
    } else if (queueFor(e.wait) != qi) {
      moved.push_back(std::move(q[i]));
    } else {
      if (out != i) q[out] = std::move(q[i]);
      ++out;
    }
  }
  q.resize(out);
  for (auto& m : moved) enqueueRoutine(std::move(m));
}

// Routines still in their first run are not in a queue and so are not counted.
size_t Engine::routineCount() const {
  size_t n = 0;
  for (auto& q : routines_)
    for (auto& e : q)
      if (!e->dead && e->life->alive) ++n;
  return n;
}

bool Engine::advance(RoutineEntry& e) {
  // A routine that throws is stopped and logged; the frame and every other routine go on.
  try {
    resumeChain(e.routine.handle());
  } catch (const std::exception& ex) { return routineFailed(e, ex.what()); } catch (...) {
    return routineFailed(e, "an unknown exception");
  }
  if (e.routine.done()) {
    // Only marked here; the caller still holds the entry, and freeing it is left to startRoutine
    // or a sweep.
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
  // The innermost child decides what the chain waits for, not the routine that was started.
  auto& p = innermost(e.routine.handle()).promise();
  e.wait = p.wait;
  switch (p.wait) {
    // A 2 second wait begun at time 10 ends at 12. The realtime kind does the same sum on the
    // unscaled clock.
    case WaitKind::Seconds: e.resumeAt = time_.time() + p.seconds; break;
    case WaitKind::SecondsRealtime: e.resumeAt = time_.unscaledTime_ + p.seconds; break;
    case WaitKind::FixedUpdate: e.stamp = time_.fixedStepCount_; break;
    default: e.stamp = time_.frameCount_; break;
  }
}

// Marks entries dead without freeing them, since the caller may be one of these routines or be
// called from one. The flag makes the next sweep remove them, and routineCount_ falls there.
void Engine::stopRoutines(Behaviour* owner, const std::string* name) {
  if (owner->routineCount_ <= 0) return;
  for (RoutineEntry* e : startingRoutines_)
    if (!e->dead && e->owner == owner && (!name || e->name == *name)) e->dead = true;
  for (size_t q = 0; q < kRoutineQueues; ++q)
    for (auto& e : routines_[q])
      if (!e->dead && e->owner == owner && (!name || e->name == *name)) {
        e->dead = true;
        routinesUnswept_[q] = true;
      }
}

void Engine::stopRoutine(RoutineHandle h) {
  if (!h) return;
  for (RoutineEntry* e : startingRoutines_)
    if (e->id == h.id) e->dead = true;
  for (size_t qi = 0; qi < kRoutineQueues; ++qi) {
    auto& q = routines_[qi];
    // The binary search depends on the queue being in id order, which enqueueRoutine and
    // sweepRoutines keep.
    auto at = std::lower_bound(q.begin(), q.end(), h.id,
                               [](const std::unique_ptr<RoutineEntry>& x, uint64_t v) { return x->id < v; });
    if (at != q.end() && (*at)->id == h.id) {
      (*at)->dead = true;
      routinesUnswept_[qi] = true;
    }
  }
}

void Engine::runRoutines(WaitKind phase) {
  const RoutineQueue qi = phase == WaitKind::FixedUpdate  ? kFixedQueue
                          : phase == WaitKind::EndOfFrame ? kEndQueue
                                                          : kFrameQueue;
  uint64_t frame = time_.frameCount_;
  uint64_t step = time_.fixedStepCount_;
  double now = time_.time_;
  double real = time_.unscaledTime_;
  // Who goes is decided for all before any of them runs (a condition sees the state before
  // this phase's routines); routines started meanwhile wait for the next time.
  std::vector<RoutineEntry*> ready;
  // Borrows the member's storage to save an allocation; a nested run would find the member empty
  // and not disturb this list.
  ready.swap(readyRoutines_);
  ready.clear();
  for (auto& up : routines_[qi]) {
    RoutineEntry& e = *up;
    if (e.dead || !e.life->alive) {
      routinesUnswept_[qi] = true;
      continue;
    }
    bool go = false;
    // Stamps tell whether this phase may end the wait. Begun in frame 7, an end-of-frame wait can
    // end in frame 7, but a next-frame wait not before frame 8.
    switch (e.wait) {
      case WaitKind::FixedUpdate: go = e.stamp <= step; break;
      case WaitKind::EndOfFrame: go = e.stamp <= frame; break;
      case WaitKind::NextFrame: go = e.stamp < frame; break;
      case WaitKind::Seconds: go = now >= e.resumeAt - 1e-9; break;
      case WaitKind::SecondsRealtime: go = real >= e.resumeAt - 1e-9; break;
      case WaitKind::Until: {
        auto& p = innermost(e.routine.handle()).promise();
        // The condition is not asked in the frame the wait began; a missing condition counts as
        // met.
        go = e.stamp < frame && (!p.until || p.until());
        break;
      }
      default: break;
    }
    if (go) ready.push_back(&e);
  }
  // Tested again, as a routine earlier in the list may have stopped this one or removed its owner.
  // The pointers hold even if the queue grows, because entries are allocated one by one.
  for (RoutineEntry* e : ready)
    if (!e->dead && e->life->alive) {
      advance(*e);
      if (e->dead || queueFor(e->wait) != qi) routinesUnswept_[qi] = true;
    }
  ready.clear();
  readyRoutines_.swap(ready);
  // Swept after the last resume, since sweeping frees entries that ready may point to.
  if (routinesUnswept_[qi]) sweepRoutines(qi);
  // No phase resumes the idle queue, so its stopped routines are cleared out here, once the
  // end-of-frame routines have run.
  if (qi == kEndQueue && !routines_[kIdleQueue].empty()) sweepRoutines(kIdleQueue);
}

}  // namespace pc
