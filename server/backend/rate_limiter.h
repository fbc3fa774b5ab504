#pragma once
// Token buckets per client address: a steady rate with a burst allowance.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

class RateLimiter {
 public:
  // `perSecond` <= 0 turns the limit off.
  RateLimiter(double perSecond, double burst);
  // Takes one token for `client`; false when its bucket is empty.
  bool allow(const std::string& client, std::chrono::steady_clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  double perSecond_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::chrono::steady_clock::time_point lastSweep_{};
};

}  // namespace backend
