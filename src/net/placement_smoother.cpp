/*
 * Buffers timed poses and plays them back delay_ behind the given time, blending the two samples
 * around that moment. push() adds at the back and sample() drops from the front, so both need the
 * same clock.
 */
#include "net/placement_smoother.h"

#include <cmath>

namespace pc::net {

NetVec3 lerp(const NetVec3& a, const NetVec3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

NetQuat nlerp(const NetQuat& a, const NetQuat& b0, float t) {
  NetQuat b = b0;
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // A quaternion and its negation are the same rotation; flipping b makes the blend take the
  // shorter way.
  if (d < 0) b = {-b.x, -b.y, -b.z, -b.w};
  NetQuat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n < 1e-6f) return b0;
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

void PlacementSmoother::push(double now, const Pose& p) {
  // An earlier time is raised to the last one, keeping the queue sorted.
  if (!samples_.empty() && now < samples_.back().time) now = samples_.back().time;
  samples_.push_back({now, p});
  // Keep what the delay window needs, plus one older sample to interpolate from.
  while (samples_.size() > 2 && samples_[1].time <= now - delay_ - 1.0) samples_.pop_front();
  while (samples_.size() > 32) samples_.pop_front();
}

Pose PlacementSmoother::sample(double now) {
  if (samples_.empty()) return {};
  double t = now - delay_;
  while (samples_.size() > 2 && samples_[1].time <= t) samples_.pop_front();
  const Sample& a = samples_.front();
  if (samples_.size() == 1 || t <= a.time) return a.pose;
  const Sample& b = samples_[1];
  if (t >= b.time) return b.pose;
  // t lies strictly between the two times here, so the divisor is above zero.
  float f = float((t - a.time) / (b.time - a.time));
  return {lerp(a.pose.position, b.pose.position, f), nlerp(a.pose.rotation, b.pose.rotation, f)};
}

}  // namespace pc::net
