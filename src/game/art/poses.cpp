#include "game/art/poses.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/art/mesh_names.h"

namespace art {

namespace {
float smooth(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3 - 2 * t);
}
// One hop per step: up and down, rolling from foot to foot.
void hop(float time, float stepSeconds, float height, pc::Pose& out) {
  float phase = std::fmod(time, 2 * stepSeconds) / stepSeconds;  // 0..2, one step per unit
  float up = std::sin(pc::kPi * std::fmod(phase, 1.f));
  out.offset = {0, height * up, 0};
  float roll = phase < 1 ? 7.f : -7.f;
  out.rotation =
      pc::Quat::angleAxis(roll * up, pc::Vec3::forward()) * pc::Quat::angleAxis(-6.f * up, pc::Vec3::right());
  out.scale = {1.f, 1.f - 0.06f * (1 - up), 1.f};
}
}  // namespace

bool poseFor(const std::string& state, float time, pc::Pose& out) {
  out = {};
  if (state == anim::kIdle) {
    float b = std::sin(2 * pc::kPi * time / 1.6f);
    out.scale = {1.f + 0.015f * b, 1.f + 0.03f * b, 1.f + 0.015f * b};
    // Now and then a peck.
    float peck = std::fmod(time, 3.2f);
    if (peck > 2.7f)
      out.rotation = pc::Quat::angleAxis(18.f * std::sin(pc::kPi * (peck - 2.7f) / 0.5f), pc::Vec3::right());
    return true;
  }
  if (state == anim::kWalk) return hop(time, 0.16f, 0.14f, out), true;
  if (state == anim::kWalkBack) return hop(time, 0.2f, 0.1f, out), true;
  if (state == anim::kDie) {
    float t = smooth(time / 0.35f);
    out.rotation = pc::Quat::angleAxis(90.f * t, pc::Vec3::forward());
    out.scale = {1.f, 1.f - 0.25f * t, 1.f};
    out.offset = {0, 0.1f * std::sin(pc::kPi * std::min(1.f, time / 0.35f)), 0};
    return true;
  }
  if (state == anim::kCameraAnimation || state == anim::kCameraAnimationBack) {
    float t = smooth(time / kCameraSwingSeconds);
    if (state == anim::kCameraAnimationBack) t = 1 - t;
    out.offset = {kCameraSwingX * t, 0, 0};
    out.carriesCameras = true;
    return true;
  }
  // Pop-ups: "<Name>Animation" opens (grows in with a small overshoot), "<Name>AnimationBack"
  // closes (shrinks and fades) within the 0.4 s before the pop-up is hidden. Gauges that drain
  // ("Filled...") are the game's own business.
  auto endsWith = [&](const char* suffix) {
    std::string s(suffix);
    return state.size() >= s.size() && state.compare(state.size() - s.size(), s.size(), s) == 0;
  };
  if (state.find("Filled") != std::string::npos) return false;
  if (endsWith("AnimationBack")) {
    float t = smooth(time / 0.3f);
    float k = 1.f - 0.35f * t;
    out.scale = {k, k, 1};
    out.opacity = 1.f - t;
    return true;
  }
  if (endsWith("Animation")) {
    float t = std::clamp(time / 0.35f, 0.f, 1.f);
    // Ease out with a little overshoot: 0.6 → 1.04 → 1.
    float back = 1.f + 2.2f * std::pow(t - 1.f, 3.f) + 1.2f * std::pow(t - 1.f, 2.f);
    float k = 0.6f + 0.4f * back;
    out.scale = {k, k, 1};
    out.opacity = std::min(1.f, time / 0.15f);
    return true;
  }
  return false;
}

}  // namespace art
