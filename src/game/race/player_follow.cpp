/*
 * Moves a camera after an object, at the offset the two had at start; each physics step covers the
 * SmoothFactor share of the way still left.
 */
#include "game/race/player_follow.h"

#include <cmath>

namespace game {

pc::Vec3 slerpVectors(pc::Vec3 a, pc::Vec3 b, float t) {
  t = pc::clamp01(t);
  float la = a.length(), lb = b.length();
  if (la < 1e-6f || lb < 1e-6f) return pc::lerp(a, b, t);
  pc::Vec3 na = a / la, nb = b / lb;
  // Rounding can push the dot product just past 1, where acos gives NaN.
  float c = std::fmax(-1.f, std::fmin(1.f, pc::dot(na, nb)));
  float theta = std::acos(c) * t;
  pc::Vec3 rel = nb - na * c;
  pc::Vec3 dir = rel.sqrLength() < 1e-12f ? na : na * std::cos(theta) + rel.normalized() * std::sin(theta);
  // Halfway from (2, 0, 0) to (0, 0, 4) the direction lies 45 degrees between them and the length
  // is 3.
  return dir * (la + (lb - la) * t);
}

void PlayerFollow::start() {
  if (PlayerTransform) _cameraOffset = transform().position() - PlayerTransform->transform().position();
}

void PlayerFollow::fixedUpdate() {
  if (!PlayerTransform) return;
  pc::Vec3 target = PlayerTransform->transform().position() + _cameraOffset;
  transform().setPosition(slerpVectors(transform().position(), target, SmoothFactor));
  if (LookAtPlayer) transform().lookAt(PlayerTransform->transform().position());
}

}  // namespace game
