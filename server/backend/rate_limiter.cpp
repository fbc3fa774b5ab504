/*
 * Each call refills the client's bucket for the time since its last call, caps it at the burst and
 * takes one token, all under one mutex.
 */
#include "backend/rate_limiter.h"

#include <algorithm>

namespace backend {

// A call costs a whole token, so a burst below 1 would refuse every call.
RateLimiter::RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(std::max(1.0, burst)) {}

bool RateLimiter::allow(const std::string& client, std::chrono::steady_clock::time_point now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard lock(mutex_);
  // Full buckets carry no information: drop them now and then so the map stays small.
  if (now - lastSweep_ > std::chrono::seconds(60)) {
    lastSweep_ = now;
    std::erase_if(buckets_, [&](const auto& kv) {
      double refill = std::chrono::duration<double>(now - kv.second.last).count() * perSecond_;
      return kv.second.tokens + refill >= burst_;
    });
  }
  auto [it, inserted] = buckets_.try_emplace(client, Bucket{burst_, now});
  Bucket& b = it->second;
  double elapsed = std::chrono::duration<double>(now - b.last).count();
  // At 2 per second with burst 5, 0.5 tokens become 2.5 after one second, and 1.5 once this call
  // is paid.
  b.tokens = std::min(burst_, b.tokens + elapsed * perSecond_);
  b.last = now;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

}  // namespace backend
