#pragma once
// Frame-stepped routines as C++20 coroutines.
//
//   Routine fadeOut() {
//     while (alpha < 0.95f) { step(); co_await nextFrame(); }
//   }
//   startCoroutine("fadeOut", fadeOut());
//
// A routine runs at once up to its first wait; the scheduler resumes it when its wait is over.
// A routine may also `co_await` another Routine, which then runs in its place until done.
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/coro.h"

namespace pc {

struct WaitForSeconds {
  float seconds;
};  // game time (scaled)
struct WaitForSecondsRealtime {
  float seconds;
};                             // unscaled time
struct WaitForFixedUpdate {};  // after the next physics step
struct WaitForEndOfFrame {};   // after this frame is drawn
struct NextFrame {};           // after the next frame's update
struct WaitUntil {
  std::function<bool()> done;
};  // checked once per frame after update

inline WaitForSeconds waitForSeconds(float s) { return {s}; }
inline WaitForSecondsRealtime waitForSecondsRealtime(float s) { return {s}; }
inline WaitForFixedUpdate waitForFixedUpdate() { return {}; }
inline WaitForEndOfFrame waitForEndOfFrame() { return {}; }
inline NextFrame nextFrame() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> f) { return {std::move(f)}; }

enum class WaitKind : uint8_t { None, Seconds, SecondsRealtime, FixedUpdate, EndOfFrame, NextFrame, Until, Child };

class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct promise_type {
    WaitKind wait = WaitKind::None;
    float seconds = 0;
    std::function<bool()> until;
    Handle child{};  // a nested routine being awaited
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    coro::suspend_always await_transform(WaitForSeconds w) {
      set(WaitKind::Seconds, w.seconds);
      return {};
    }
    coro::suspend_always await_transform(WaitForSecondsRealtime w) {
      set(WaitKind::SecondsRealtime, w.seconds);
      return {};
    }
    coro::suspend_always await_transform(WaitForFixedUpdate) {
      set(WaitKind::FixedUpdate, 0);
      return {};
    }
    coro::suspend_always await_transform(WaitForEndOfFrame) {
      set(WaitKind::EndOfFrame, 0);
      return {};
    }
    coro::suspend_always await_transform(NextFrame) {
      set(WaitKind::NextFrame, 0);
      return {};
    }
    coro::suspend_always await_transform(WaitUntil w) {
      set(WaitKind::Until, 0);
      until = std::move(w.done);
      return {};
    }
    coro::suspend_always await_transform(Routine&& r) {
      set(WaitKind::Child, 0);
      child = r.release();
      return {};
    }

   private:
    void set(WaitKind k, float s) {
      wait = k;
      seconds = s;
    }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { destroy(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }
  Handle release() { return std::exchange(h_, {}); }

 private:
  void destroy() {
    if (h_) {
      destroyChain(h_);
      h_ = {};
    }
  }
  static void destroyChain(Handle h) {
    if (h.promise().child) destroyChain(h.promise().child);
    h.destroy();
  }
  Handle h_{};
};

// Identifies a started routine (0 = none).
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

}  // namespace pc
