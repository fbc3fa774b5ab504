/*
 * Keeps a failure count and a wait deadline per account in one map, guarded by one mutex. The
 * intended order is wait() before a password is checked, then failed() or succeeded() with the
 * outcome; wait() only reads. An entry outlives its wait, so the next failure continues the
 * doubling, until a success erases it or sweep() drops it to make room.
 */
#include "backend/login_backoff.h"

#include <algorithm>
#include <cmath>

namespace backend {

LoginBackoff::LoginBackoff(int freeFailures, double firstSeconds, double maxSeconds, size_t maxAccounts)
    : freeFailures_(freeFailures),
      firstSeconds_(firstSeconds),
      maxSeconds_(std::max(firstSeconds, maxSeconds)),
      maxAccounts_(maxAccounts) {}

double LoginBackoff::wait(const std::string& account, Clock::time_point now) {
  if (freeFailures_ < 0) return 0;
  std::lock_guard lock(mutex_);
  auto it = entries_.find(account);
  if (it == entries_.end() || it->second.until <= now) return 0;
  return std::chrono::duration<double>(it->second.until - now).count();
}

void LoginBackoff::failed(const std::string& account, Clock::time_point now) {
  if (freeFailures_ < 0) return;
  std::lock_guard lock(mutex_);
  if (entries_.size() >= maxAccounts_ && !entries_.count(account)) {
    sweep(now);
    // Every tracked account is waiting: the newcomer goes untracked rather than evicting one.
    if (entries_.size() >= maxAccounts_) return;
  }
  Entry& e = entries_[account];
  // A quiet spell as long as the longest wait forgives the earlier failures.
  if (e.failures > 0 && now - e.last > std::chrono::duration<double>(maxSeconds_ * 2)) e.failures = 0;
  e.last = now;
  ++e.failures;
  int over = e.failures - freeFailures_;
  if (over <= 0) return;
  // With 3 free failures, 1 second first and 60 at most, the 4th failure waits 1 s, the 5th 2 s,
  // the 6th 4 s, and the 10th is cut from 64 s to 60. Bounding the exponent keeps pow() finite
  // however long the run gets.
  double seconds = std::min(maxSeconds_, firstSeconds_ * std::pow(2.0, std::min(over - 1, 40)));
  e.until = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void LoginBackoff::succeeded(const std::string& account) {
  std::lock_guard lock(mutex_);
  entries_.erase(account);
}

size_t LoginBackoff::waiting(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& [account, e] : entries_) n += e.until > now;
  return n;
}

// The caller must already hold mutex_, which is not recursive.
void LoginBackoff::sweep(Clock::time_point now) {
  auto forgetAfter = std::chrono::duration<double>(maxSeconds_ * 2);
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.until <= now && now - kv.second.last > forgetAfter; });
  if (entries_.size() < maxAccounts_) return;
  // Still full: accounts below the back-off threshold carry the least.
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.until <= now; });
}

}  // namespace backend
