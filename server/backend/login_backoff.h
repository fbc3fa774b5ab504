#pragma once
// Per-account back-off for password sign-in: after a few failures in a row an account waits
// before its next attempt is even checked, doubling with every further failure up to a cap.
// The right password works again as soon as the wait ends, and resets the count.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

class LoginBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  // `freeFailures` failures cost nothing; the next waits `firstSeconds`, then twice as long
  // each time, at most `maxSeconds`. `freeFailures` < 0 turns the back-off off.
  LoginBackoff(int freeFailures, double firstSeconds, double maxSeconds, size_t maxAccounts = 200000);
  // Seconds until `account` may try again; 0 when it may now.
  double wait(const std::string& account, Clock::time_point now);
  void failed(const std::string& account, Clock::time_point now);
  void succeeded(const std::string& account);
  // Accounts waiting now.
  size_t waiting(Clock::time_point now);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point until{};
    Clock::time_point last{};
  };
  void sweep(Clock::time_point now);

  int freeFailures_;
  double firstSeconds_, maxSeconds_;
  size_t maxAccounts_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace backend
