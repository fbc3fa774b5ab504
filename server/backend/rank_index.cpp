#include "backend/rank_index.h"

#include <limits>

namespace backend {

void RankIndex::set(std::int64_t userId, std::int64_t value) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = values_.try_emplace(userId, value);
  if (!inserted) {
    if (it->second == value) return;
    tree_.erase({-it->second, userId});
    it->second = value;
  }
  tree_.insert({-value, userId});
  ++version_;
}

std::uint64_t RankIndex::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

std::optional<std::int64_t> RankIndex::valueOf(std::int64_t userId) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(userId);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::int64_t RankIndex::rankOf(std::int64_t value) const {
  std::lock_guard lock(mutex_);
  return 1 + static_cast<std::int64_t>(tree_.order_of_key({-value, std::numeric_limits<std::int64_t>::min()}));
}

std::int64_t RankIndex::size() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(values_.size());
}

}  // namespace backend
