#pragma once
// The phone platform's leaderboard service: a local user that signs in, score reports to a
// board id, and a board's scores with user ids and ranks. Every answer arrives on the main
// thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace game {

struct PlatformScore {
  std::string userId;
  int64_t value = 0;
  int rank = 0;  // 1 = best
};

class PlatformLeaderboards {
 public:
  virtual ~PlatformLeaderboards() = default;
  virtual bool isAuthenticated() const = 0;
  // The local user's id ("" until signed in).
  virtual std::string userId() const = 0;
  virtual void authenticate(std::function<void(bool success)> done) = 0;
  virtual void reportScore(int64_t score, const std::string& boardId, std::function<void(bool success)> done) = 0;
  virtual void loadScores(const std::string& boardId, std::function<void(const std::vector<PlatformScore>&)> done) = 0;
};

}  // namespace game
