/*
 * Counts answered requests in fixed arrays of atomics and writes them out as Prometheus text.
 * record() picks one status slot and one latency bucket for a route, without a lock; render()
 * later walks the same arrays and turns the separate buckets into the running totals the format
 * wants. The atomics are relaxed, so a render during traffic may see one counter of a request and
 * not yet another.
 */
#include "backend/metrics.h"

#include <fmt/format.h>

namespace backend {
namespace {
// The names are indexed by Route's numeric value, so both lists must keep the same order and
// length.
const char* routeName(size_t r) {
  static const char* names[] = {"device",  "register", "login", "events", "leaderboard", "rank",
                                "healthz", "metrics",  "page",  "play",   "other"};
  return names[r];
}
}  // namespace

void Metrics::record(Route route, int status, double seconds) {
  size_t r = static_cast<size_t>(route);
  // One past the last listed status is the slot that render() labels "other".
  size_t s = kStatuses.size();
  for (size_t i = 0; i < kStatuses.size(); ++i)
    if (kStatuses[i] == status) s = i;
  requests_[r][s].fetch_add(1, std::memory_order_relaxed);
  // Bounds are inclusive and the first that fits wins: 0.003 s goes to index 3 (0.005). Above 1.0
  // s, b stays at the extra slot, written as +Inf.
  size_t b = kBuckets.size();
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) {
      b = i;
      break;
    }
  latency_[r][b].fetch_add(1, std::memory_order_relaxed);
  // Whole microseconds let the sum be an integer atomic; render() divides by 1e6 to return to
  // seconds.
  latencySumMicros_[r].fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::render(const std::string& extra) const {
  std::string out;
  out += "# HELP plumecross_backend_requests_total HTTP requests answered, by route and status.\n";
  out += "# TYPE plumecross_backend_requests_total counter\n";
  for (size_t r = 0; r < kRoutes; ++r)
    for (size_t s = 0; s <= kStatuses.size(); ++s) {
      auto n = requests_[r][s].load(std::memory_order_relaxed);
      if (n == 0) continue;
      std::string status = s < kStatuses.size() ? std::to_string(kStatuses[s]) : "other";
      out +=
          fmt::format("plumecross_backend_requests_total{{route=\"{}\",status=\"{}\"}} {}\n", routeName(r), status, n);
    }
  out += "# HELP plumecross_backend_request_seconds Time to answer a request.\n";
  out += "# TYPE plumecross_backend_request_seconds histogram\n";
  for (size_t r = 0; r < kRoutes; ++r) {
    // record() adds to a single bucket, but a `le` bucket must include all the faster ones, hence
    // the running sum.
    std::uint64_t cumulative = 0;
    for (size_t b = 0; b <= kBuckets.size(); ++b) {
      cumulative += latency_[r][b].load(std::memory_order_relaxed);
      std::string le = b < kBuckets.size() ? fmt::format("{}", kBuckets[b]) : "+Inf";
      out += fmt::format("plumecross_backend_request_seconds_bucket{{route=\"{}\",le=\"{}\"}} {}\n", routeName(r), le,
                         cumulative);
    }
    out += fmt::format("plumecross_backend_request_seconds_sum{{route=\"{}\"}} {}\n", routeName(r),
                       static_cast<double>(latencySumMicros_[r].load(std::memory_order_relaxed)) / 1e6);
    // After the loop this total equals the +Inf bucket, so the two agree even while requests are
    // being counted.
    out += fmt::format("plumecross_backend_request_seconds_count{{route=\"{}\"}} {}\n", routeName(r), cumulative);
  }
  out += "# HELP plumecross_backend_rate_limited_total Requests refused by a per-client rate limit.\n";
  out += "# TYPE plumecross_backend_rate_limited_total counter\n";
  out += fmt::format("plumecross_backend_rate_limited_total {}\n", rateLimited_.load(std::memory_order_relaxed));
  out += "# HELP plumecross_backend_login_backoff_total Sign-ins refused while their account backs off.\n";
  out += "# TYPE plumecross_backend_login_backoff_total counter\n";
  out += fmt::format("plumecross_backend_login_backoff_total {}\n", loginBackedOff_.load(std::memory_order_relaxed));
  out += extra;
  return out;
}

}  // namespace backend
