#pragma once
// Request counters and latency histograms, written out in Prometheus text format.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace backend {

enum class Route { Device, Register, Login, Events, Leaderboard, Rank, Health, Metrics, Page, Play, Other, Count };

class Metrics {
 public:
  // Counts one answered request.
  void record(Route route, int status, double seconds);
  // Counts one request refused by a rate limit.
  void rateLimited() { rateLimited_.fetch_add(1, std::memory_order_relaxed); }
  // Counts one sign-in refused because its account is backing off.
  void loginBackedOff() { loginBackedOff_.fetch_add(1, std::memory_order_relaxed); }
  // The text served at /metrics; `extra` is appended as is (gauges owned by others).
  std::string render(const std::string& extra) const;

 private:
  static constexpr std::array<int, 14> kStatuses{200, 204, 304, 400, 401, 403, 404, 405, 409, 413, 429, 431, 500, 503};
  static constexpr std::array<double, 11> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                   0.05,   0.1,   0.25,   0.5,   1.0};
  static constexpr size_t kRoutes = static_cast<size_t>(Route::Count);
  // The last status slot counts every status not listed.
  std::array<std::array<std::atomic<std::uint64_t>, kStatuses.size() + 1>, kRoutes> requests_{};
  std::array<std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1>, kRoutes> latency_{};
  std::array<std::atomic<std::uint64_t>, kRoutes> latencySumMicros_{};
  std::atomic<std::uint64_t> rateLimited_{0};
  std::atomic<std::uint64_t> loginBackedOff_{0};
};

}  // namespace backend
