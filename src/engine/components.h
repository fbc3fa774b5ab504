#pragma once
// Built-in components the game and renderer share: animator, move-to-point tween, camera,
// mesh renderer, particle effect, character collider.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/object.h"

namespace pc {

// Plays named states. The renderer poses models from (state, time); the game only names states.
class Animator final : public Component {
 public:
  Animator() : Component(kAnimator) {}
  // Known states with their lengths in seconds (0 = endless). Playing an unknown state is allowed.
  std::unordered_map<std::string, float> stateLengths;
  std::string defaultState;
  float speed = 1.f;

  void play(const std::string& state, float normalizedTime = 0.f);
  const std::string& currentState() const { return state_; }
  float stateTime() const { return stateTime_; }
  // Time through the state as a fraction of its length (0 for endless states).
  float normalizedTime() const;
  void setBool(const std::string& name, bool v) { bools_[name] = v; }
  bool getBool(const std::string& name) const;
  void setFloat(const std::string& name, float v) { floats_[name] = v; }
  float getFloat(const std::string& name) const;
  // Every state played, in order (tests read it).
  const std::vector<std::string>& history() const { return history_; }
  // Advances the state clock; the engine calls it once per frame for enabled animators.
  void advance(float dt);
  std::string typeName() const override { return "Animator"; }

 private:
  std::string state_;
  float stateTime_ = 0;
  std::unordered_map<std::string, bool> bools_;
  std::unordered_map<std::string, float> floats_;
  std::vector<std::string> history_;
};

enum class Ease { Linear, InOutQuad, OutQuad, InQuad };

// Moves its object to a world point over a time (game time), then removes itself.
class MoveTween final : public Component {
 public:
  MoveTween() : Component(kTween) {}
  Vec3 from, to;
  float duration = 1;
  float elapsed = 0;
  Ease ease = Ease::Linear;
  std::function<void()> onComplete;
  void step(float dt);
  bool finished() const { return finished_; }
  std::string typeName() const override { return "MoveTween"; }

 private:
  bool finished_ = false;
};

// The value-tweening facility: moves `obj` to `target` over `seconds`, replacing any move
// already running on it.
MoveTween* tweenMoveTo(GameObject& obj, Vec3 target, float seconds, Ease ease = Ease::Linear,
                       std::function<void()> onComplete = {});
void cancelTweens(GameObject& obj);

class Camera final : public Component {
 public:
  bool orthographic = false;
  float orthographicSize = 5.f;
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f, farClip = 200.f;
  Color background = Color::hex(0x8fd3ff);
  int depth = 0;
  // Width over height of what it renders; the platform keeps it equal to the screen's.
  float aspect() const;
  std::string typeName() const override { return "Camera"; }
};

// Draws a named mesh (built by the art module) with a tint.
class MeshRenderer final : public Component {
 public:
  std::string mesh;
  Color tint = Color::white();
  bool castShadow = true;
  std::string typeName() const override { return "MeshRenderer"; }
};

// A particle effect by name (speed burst, blast, shield bubble, sparkle); the renderer draws it.
class ParticleSystem final : public Component {
 public:
  ParticleSystem() : Component(kParticles) {}
  std::string effect;
  float duration = 1.f;
  bool loop = false;
  bool playOnAwake = true;
  void play();
  void stop();
  bool isPlaying() const;
  double startedAt() const { return startedAt_; }
  std::string typeName() const override { return "ParticleSystem"; }

 private:
  friend class Engine;
  bool playing_ = false;
  double startedAt_ = 0;
};

// A capsule that moves with simple ground contact at y = groundHeight.
class CharacterController final : public Component {
 public:
  float height = 2.f, radius = 0.5f;
  float groundHeight = 0.f;
  bool isGrounded() const;
  void move(Vec3 delta);
  std::string typeName() const override { return "CharacterController"; }
};

}  // namespace pc
