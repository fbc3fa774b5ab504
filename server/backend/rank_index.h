#pragma once
// An in-memory index of one leaderboard: every player's value, a player's rank in O(log n)
// without a scan, and the top of the board (names included) ready to serve.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace backend {

// A multiset of values that counts the values above a given one: sorted blocks of a few
// hundred values and a Fenwick tree over the block sizes. A count reads two short arrays and
// one block (a handful of cache lines), where a node-based tree walks twenty scattered nodes.
class OrderedValues {
 public:
  // Replaces the contents with `values` (any order).
  void assign(std::vector<std::int64_t> values);
  void insert(std::int64_t value);
  // Removes one copy of `value`; false when there is none.
  bool erase(std::int64_t value);
  // How many values are strictly greater than `value`.
  std::int64_t countAbove(std::int64_t value) const;
  std::int64_t size() const { return total_; }

 private:
  static constexpr size_t kBlock = 512;  // a block splits at twice this
  size_t blockFor(std::int64_t value) const;  // the first block whose last value is >= value (or the last)
  void rebuildCounts();
  void add(size_t block, std::int64_t delta);
  std::int64_t countBefore(size_t block) const;  // values in the blocks before `block`

  std::vector<std::vector<std::int64_t>> blocks_;  // each sorted ascending, non-empty, in order
  std::vector<std::int64_t> lasts_;                // blocks_[i].back()
  std::vector<std::int64_t> fenwick_;              // over the block sizes, 1-based
  std::int64_t total_ = 0;
};

struct RankedValue {
  std::int64_t value = 0;
  std::int64_t rank = 0;
};

// A name and a value of the top of a board.
struct TopEntry {
  std::string userName;
  std::int64_t value = 0;
};

class RankIndex {
 public:
  // Keeps the first `topCapacity` entries of the board (highest value first, ties by user name
  // bytes) with their names.
  explicit RankIndex(size_t topCapacity = 1000) : topCapacity_(topCapacity) {}

  // Records `value` as the player's current value, replacing any earlier one.
  void set(std::int64_t userId, const std::string& userName, std::int64_t value);
  // Fills the index at start: every player of the board once (any order).
  struct Seed {
    std::int64_t userId;
    std::string userName;
    std::int64_t value;
  };
  void load(std::vector<Seed> players);
  // The player's value, if the board holds one.
  std::optional<std::int64_t> valueOf(std::int64_t userId) const;
  // The player's value and rank, if the board holds one.
  std::optional<RankedValue> entryOf(std::int64_t userId) const;
  // 1 + the number of players with a strictly higher value: ties share a rank.
  std::int64_t rankOf(std::int64_t value) const;
  // How many players the board holds.
  std::int64_t size() const;
  // Grows with every change of a value: equal versions mean an unchanged board.
  std::uint64_t version() const;
  // The first `count` entries, when the index holds them (count within its capacity and the
  // top complete); `version` gets the board's version they belong to.
  bool top(size_t count, std::vector<TopEntry>& out, std::uint64_t& version) const;
  // False after a lowered value left the kept top short of an entry it does not know; the
  // database then refills it.
  bool topComplete() const;
  // Installs the top read from the database: the board's first topCapacity() entries, in
  // order, read with no write in between (by the thread that applies the writes).
  void refillTop(std::vector<TopEntry> entries);
  size_t topCapacity() const { return topCapacity_; }

 private:
  std::optional<std::int64_t> find(std::int64_t userId) const;
  void store(std::int64_t userId, std::int64_t value);
  void updateTop(const std::string& userName, std::optional<std::int64_t> old, std::int64_t value);

  static constexpr std::int64_t kAbsent = INT64_MIN;
  const size_t topCapacity_;
  mutable std::mutex mutex_;
  OrderedValues values_;
  // Player ids are mostly small and dense (database row ids): a flat array, with a map for the rest.
  std::vector<std::int64_t> dense_;
  std::unordered_map<std::int64_t, std::int64_t> sparse_;
  std::int64_t count_ = 0;
  std::vector<TopEntry> top_;  // highest first, then by name
  bool topComplete_ = true;    // false when the kept top may miss an entry
  std::uint64_t version_ = 0;
};

}  // namespace backend
