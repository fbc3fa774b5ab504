#pragma once
// Frame time. The simulation never reads a clock: the loop passes each frame's duration in.
#include <cstdint>

namespace pc {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

  // Game-time seconds of this frame (scaled); inside the physics step, the step length.
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  // Game time at the start of this frame (or of the current physics step).
  double time() const { return inFixedStep_ ? fixedTime_ : time_; }
  double unscaledTime() const { return unscaledTime_; }
  double fixedTime() const { return fixedTime_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  uint64_t frameCount() const { return frameCount_; }
  uint64_t fixedStepCount() const { return fixedStepCount_; }
  bool inFixedStep() const { return inFixedStep_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

 private:
  friend class Engine;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float fixedDeltaTime_ = kFixedDeltaTime;
  double time_ = 0;
  double unscaledTime_ = 0;
  double fixedTime_ = 0;
  double fixedAccumulator_ = 0;
  float timeScale_ = 1;
  uint64_t frameCount_ = 0;
  uint64_t fixedStepCount_ = 0;
  bool inFixedStep_ = false;
  int targetFrameRate_ = 60;
};

}  // namespace pc
