/*
 * Holds the time-driven side of the built-in components. The engine advances animators and tweens
 * after lateUpdate with the game's delta time, and not at all while paused. A tween made by
 * tweenMoveTo is stepped until it finishes; the engine then takes its callback, destroys it and
 * calls the callback.
 */
#include "engine/components.h"

#include "engine/engine.h"

namespace pc {

// ---------------------------------------------------------------- Animator

void Animator::play(const std::string& state, float normalizedTime) {
  state_ = state;
  auto it = stateLengths.find(state);
  float len = it == stateLengths.end() ? 0.f : it->second;
  // The start is a fraction of the length: 0.5 of a 2 s state begins at 1 s. Unknown and endless
  // states begin at 0.
  stateTime_ = len > 0 ? normalizedTime * len : 0.f;
  history_.push_back(state);
}

float Animator::normalizedTime() const {
  auto it = stateLengths.find(state_);
  if (it == stateLengths.end() || it->second <= 0) return 0.f;
  // Not wrapped or capped: 3 s into a 2 s state gives 1.5.
  return stateTime_ / it->second;
}

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

float Animator::getFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.f : it->second;
}

void Animator::advance(float dt) {
  // The default state starts on the first advance, so it can be set after the component is
  // created.
  if (state_.empty() && !defaultState.empty()) play(defaultState);
  stateTime_ += dt * speed;
}

// ---------------------------------------------------------------- tweens

namespace {
float eased(Ease e, float t) {
  switch (e) {
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The halves meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    default: return t;
  }
}
}  // namespace

void MoveTween::step(float dt) {
  if (finished_) return;
  elapsed += dt;
  // Clamping keeps a long frame from overshooting; a zero duration arrives on the first step.
  float t = duration > 0 ? clamp01(elapsed / duration) : 1.f;
  transform().setPosition(lerp(from, to, eased(ease, t)));
  if (t >= 1.f) finished_ = true;
}

MoveTween* tweenMoveTo(GameObject& obj, Vec3 target, float seconds, Ease ease, std::function<void()> onComplete) {
  // Two live tweens would both write the position each frame, so the old one goes first.
  cancelTweens(obj);
  auto* tw = obj.addComponent<MoveTween>();
  tw->from = obj.transform().position();
  tw->to = target;
  tw->duration = seconds;
  tw->ease = ease;
  tw->onComplete = std::move(onComplete);
  return tw;
}

void cancelTweens(GameObject& obj) {
  for (auto* tw : obj.getComponents<MoveTween>()) {
    // A cancelled move never reports completion. Disabling it makes advanceAnimated skip it even
    // if it still exists.
    tw->onComplete = nullptr;
    tw->setEnabled(false);
    obj.engine().destroy(tw);
  }
}

// ---------------------------------------------------------------- camera, particles, controller

float Camera::aspect() const {
  auto& app = engine().app();
  return app.screenHeight > 0 ? static_cast<float>(app.screenWidth) / static_cast<float>(app.screenHeight) : 1.f;
}

void ParticleSystem::play() {
  playing_ = true;
  // Game time, the clock the engine compares with duration to end an effect that does not loop.
  startedAt_ = engine().time().time();
}

void ParticleSystem::stop() { playing_ = false; }

bool ParticleSystem::isPlaying() const { return playing_; }

// The small tolerance absorbs rounding in the height.
bool CharacterController::isGrounded() const { return transform().position().y <= groundHeight + 1e-3f; }

void CharacterController::move(Vec3 delta) {
  Vec3 p = transform().position() + delta;
  // Only the height is held: falling 3 from y = 1 over ground 0 ends at 0, with the sideways
  // motion kept.
  if (p.y < groundHeight) p.y = groundHeight;
  transform().setPosition(p);
}

}  // namespace pc
