#include "progression/ui_state_animation.h"

#include <algorithm>

#include "engine/engine.h"

namespace game {

pc::Vec2 UiStateAnimation::offsetAt(const std::string& state, float time) const {
  auto it = clips.find(state);
  if (it == clips.end()) return {0, 0};
  const Clip& c = it->second;
  float t = c.seconds > 0 ? std::clamp(time / c.seconds, 0.f, 1.f) : 1.f;
  t = 1 - (1 - t) * (1 - t) * (1 - t);  // ease out
  return {c.from.x + (c.to.x - c.from.x) * t, c.from.y + (c.to.y - c.from.y) * t};
}

void UiStateAnimation::lateUpdate() {
  if (!animator || !target) return;
  // The animator advances after this step: add this frame's time so the pose matches it.
  float time = animator->stateTime() + engine().time().deltaTime() * animator->speed;
  pc::Vec2 off = offsetAt(animator->currentState(), time);
  target->anchoredPosition = {rest.x + off.x, rest.y + off.y};
}

}  // namespace game
