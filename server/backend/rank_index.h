#pragma once
// An in-memory order-statistic index of one leaderboard: a player's rank in O(log n), no scan.

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace backend {

class RankIndex {
 public:
  // Records `value` as the player's current value, replacing any earlier one.
  void set(std::int64_t userId, std::int64_t value);
  // The player's value, if the board holds one.
  std::optional<std::int64_t> valueOf(std::int64_t userId) const;
  // 1 + the number of players with a strictly higher value: ties share a rank.
  std::int64_t rankOf(std::int64_t value) const;
  // How many players the board holds.
  std::int64_t size() const;
  // Grows with every change of a value: equal versions mean an unchanged board.
  std::uint64_t version() const;

 private:
  // Keyed by (-value, userId) so a higher value sorts first and every player is one key.
  using Tree = __gnu_pbds::tree<std::pair<std::int64_t, std::int64_t>, __gnu_pbds::null_type,
                                std::less<std::pair<std::int64_t, std::int64_t>>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;
  mutable std::mutex mutex_;
  Tree tree_;
  std::unordered_map<std::int64_t, std::int64_t> values_;
  std::uint64_t version_ = 0;
};

}  // namespace backend
