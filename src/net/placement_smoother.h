#pragma once
// Receiver-side smoothing of a streamed placement: samples are shown a little in the past and
// interpolated between, so a remote chicken glides instead of jumping at every update.
#include <deque>

#include "net/messages.h"

namespace pc::net {

struct Pose {
  NetVec3 position;
  NetQuat rotation;
};

NetVec3 lerp(const NetVec3& a, const NetVec3& b, float t);
// Normalised interpolation along the shorter arc.
NetQuat nlerp(const NetQuat& a, const NetQuat& b, float t);

class PlacementSmoother {
 public:
  // `delaySeconds`: how far behind the newest sample the shown placement runs; about two
  // send intervals hides one lost or late update.
  explicit PlacementSmoother(double delaySeconds = 0.2) : delay_(delaySeconds) {}
  void setDelay(double seconds) { delay_ = seconds; }
  // A placement received at `now` (seconds on the receiver's clock).
  void push(double now, const Pose& p);
  // The placement to show at `now`: interpolated between the samples around now - delay,
  // held at the newest one when the stream pauses.
  Pose sample(double now);
  bool empty() const { return samples_.empty(); }

 private:
  struct Sample {
    double time;
    Pose pose;
  };
  double delay_;
  std::deque<Sample> samples_;
};

}  // namespace pc::net
