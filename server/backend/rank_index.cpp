/*
 * Keeps a leaderboard in memory in three forms: each player's value by id, the values alone in
 * sorted blocks for counting ranks, and the first entries in board order. RankIndex::load()
 * replaces all three and set() moves one player through them, under one mutex. OrderedValues,
 * find(), store() and updateTop() take no lock themselves and rely on the caller holding it. When
 * the top list can no longer be known from memory, topComplete() turns false and top() declines
 * until refillTop() supplies it.
 */
#include "backend/rank_index.h"

#include <algorithm>

namespace backend {

// --- OrderedValues ------------------------------------------------------------------------

void OrderedValues::assign(std::vector<std::int64_t> values) {
  std::sort(values.begin(), values.end());
  blocks_.clear();
  for (size_t at = 0; at < values.size(); at += kBlock) {
    auto end = values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), at + kBlock));
    blocks_.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(at), end);
  }
  total_ = static_cast<std::int64_t>(values.size());
  rebuildCounts();
}

// Builds the Fenwick tree in one pass, each node passing its sum to its parent. Block sizes 3, 5,
// 2 give nodes 3, 8, 2, and countBefore(3) adds nodes 3 and 2 for 10. No block may be empty, since
// back() is read from each.
void OrderedValues::rebuildCounts() {
  lasts_.resize(blocks_.size());
  fenwick_.assign(blocks_.size() + 1, 0);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    lasts_[i] = blocks_[i].back();
    fenwick_[i + 1] += static_cast<std::int64_t>(blocks_[i].size());
    size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
    if (parent < fenwick_.size()) fenwick_[parent] += fenwick_[i + 1];
  }
}

void OrderedValues::add(size_t block, std::int64_t delta) {
  // `i & (~i + 1)` is the lowest set bit of i; adding it steps to the next node that covers this
  // block.
  for (size_t i = block + 1; i < fenwick_.size(); i += i & (~i + 1)) fenwick_[i] += delta;
}

std::int64_t OrderedValues::countBefore(size_t block) const {
  std::int64_t sum = 0;
  for (size_t i = block; i > 0; i -= i & (~i + 1)) sum += fenwick_[i];
  return sum;
}

// Needs at least one block. A value above every stored one falls to the last block, where insert()
// appends it and erase() fails to find it.
size_t OrderedValues::blockFor(std::int64_t value) const {
  size_t b = static_cast<size_t>(std::lower_bound(lasts_.begin(), lasts_.end(), value) - lasts_.begin());
  return std::min(b, blocks_.size() - 1);
}

void OrderedValues::insert(std::int64_t value) {
  ++total_;
  if (blocks_.empty()) {
    blocks_.push_back({value});
    rebuildCounts();
    return;
  }
  size_t b = blockFor(value);
  auto& block = blocks_[b];
  block.insert(std::upper_bound(block.begin(), block.end(), value), value);
  lasts_[b] = block.back();
  // Only a block reaching twice kBlock is split, so most inserts touch one block and a few tree
  // nodes.
  if (block.size() < 2 * kBlock) return add(b, 1);
  // Split a full block in two halves; the counts are rebuilt (a few thousand blocks at most).
  std::vector<std::int64_t> upper(block.begin() + kBlock, block.end());
  block.resize(kBlock);
  // Inserting may move the blocks in memory, so `block` must not be used after this.
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
  rebuildCounts();
}

bool OrderedValues::erase(std::int64_t value) {
  if (blocks_.empty()) return false;
  // Equal values can span several blocks. This finds the first block whose last value is not below
  // `value`, which holds a copy if there is one; a single copy is removed.
  size_t b = blockFor(value);
  auto& block = blocks_[b];
  auto it = std::lower_bound(block.begin(), block.end(), value);
  if (it == block.end() || *it != value) return false;
  block.erase(it);
  --total_;
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    rebuildCounts();
    return true;
  }
  lasts_[b] = block.back();
  add(b, -1);
  return true;
}

std::int64_t OrderedValues::countAbove(std::int64_t value) const {
  // The first block holding a value above `value`: every later block holds only such values.
  size_t b = static_cast<size_t>(std::upper_bound(lasts_.begin(), lasts_.end(), value) - lasts_.begin());
  // Every stored value is at or below `value`. Otherwise, with blocks {10, 20, 20} and {30, 40}
  // and value 20, b is 1, so the result is 5 - 3 - 0 = 2.
  if (b == blocks_.size()) return 0;
  const auto& block = blocks_[b];
  auto notAbove = std::upper_bound(block.begin(), block.end(), value) - block.begin();
  return total_ - countBefore(b) - notAbove;
}

// --- RankIndex ----------------------------------------------------------------------------

namespace {
// Board order: the higher value first, ties by user name bytes (as the database orders them).
bool before(const TopEntry& a, const TopEntry& b) {
  return a.value != b.value ? a.value > b.value : a.userName < b.userName;
}
}  // namespace

std::optional<std::int64_t> RankIndex::find(std::int64_t userId) const {
  if (userId >= 0 && static_cast<std::uint64_t>(userId) < dense_.size()) {
    std::int64_t v = dense_[static_cast<size_t>(userId)];
    if (v != kAbsent) return v;
  }
  if (sparse_.empty()) return std::nullopt;
  auto it = sparse_.find(userId);
  if (it == sparse_.end()) return std::nullopt;
  return it->second;
}

void RankIndex::store(std::int64_t userId, std::int64_t value) {
  // An id already in the map stays there even once the limit has grown past it, so no id is held
  // in both places.
  if (auto it = sparse_.find(userId); it != sparse_.end()) {
    it->second = value;
    return;
  }
  // Ids up to a few times the board's size live in the array; far-off ones in the map.
  std::uint64_t limit = std::max<std::uint64_t>(1u << 16, 4 * static_cast<std::uint64_t>(count_) + 1024);
  if (userId < 0 || static_cast<std::uint64_t>(userId) >= limit) {
    sparse_[userId] = value;
    return;
  }
  size_t at = static_cast<size_t>(userId);
  // Growing by at least half keeps rising ids from copying the array each time.
  if (at >= dense_.size()) dense_.resize(std::max(at + 1, dense_.size() + dense_.size() / 2), kAbsent);
  dense_[at] = value;
}

void RankIndex::load(std::vector<Seed> players) {
  std::lock_guard lock(mutex_);
  std::vector<std::int64_t> values;
  values.reserve(players.size());
  dense_.clear();
  sparse_.clear();
  // The array's reach follows the board's size: the whole board's, before the first store.
  count_ = static_cast<std::int64_t>(players.size());
  std::int64_t maxId = 0;
  for (const auto& p : players) maxId = std::max(maxId, p.userId);
  if (maxId < static_cast<std::int64_t>(4 * players.size() + 1024)) dense_.resize(static_cast<size_t>(maxId) + 1, kAbsent);
  for (const auto& p : players) {
    store(p.userId, p.value);
    values.push_back(p.value);
  }
  values_.assign(std::move(values));
  size_t keep = std::min(topCapacity_, players.size());
  // Must order exactly as before() does, because updateTop() does binary searches in the result.
  auto byBoard = [](const Seed& a, const Seed& b) {
    return a.value != b.value ? a.value > b.value : a.userName < b.userName;
  };
  std::partial_sort(players.begin(), players.begin() + static_cast<std::ptrdiff_t>(keep), players.end(), byBoard);
  top_.clear();
  // Names are moved out last, once ids and values have been read and the sorting is done.
  for (size_t i = 0; i < keep; ++i) top_.push_back({std::move(players[i].userName), players[i].value});
  topComplete_ = true;
  ++version_;
}

void RankIndex::set(std::int64_t userId, const std::string& userName, std::int64_t value) {
  std::lock_guard lock(mutex_);
  auto old = find(userId);
  // An unchanged value leaves the version alone, so copies tagged with it stay current.
  if (old && *old == value) return;
  if (old)
    values_.erase(*old);
  else
    ++count_;
  values_.insert(value);
  store(userId, value);
  // Comes after count_ has been raised for a newcomer, since updateTop() takes count_ to include
  // this player.
  updateTop(userName, old, value);
  ++version_;
}

void RankIndex::updateTop(const std::string& userName, std::optional<std::int64_t> old, std::int64_t value) {
  // While incomplete the top is not kept: the writer refills it from the database.
  if (!topComplete_) return;
  if (old) {
    TopEntry was{userName, *old};
    auto it = std::lower_bound(top_.begin(), top_.end(), was, before);
    // The search gives only a position; the player may have stood below the kept entries, so both
    // fields are compared before erasing.
    if (it != top_.end() && it->value == *old && it->userName == userName) top_.erase(it);
  }
  // `top_` is now a prefix of the other players' order; it holds all of them when as long.
  size_t others = static_cast<size_t>(count_) - 1;
  TopEntry now{userName, value};
  auto pos = std::lower_bound(top_.begin(), top_.end(), now, before);
  // With capacity 3, ten players and a top of 90, 80, 70, the player at 80 dropping to 75 goes
  // back in before 70. Dropping to 60 puts them past the end, where an unseen player might rank
  // higher, so the list stays at two and becomes incomplete.
  if (top_.size() == others || pos != top_.end()) {
    top_.insert(pos, std::move(now));
    if (top_.size() > topCapacity_) top_.pop_back();
  }
  // Short of the capacity while others remain unseen: who comes next is not known here.
  topComplete_ = top_.size() == std::min(topCapacity_, static_cast<size_t>(count_));
}

bool RankIndex::topComplete() const {
  std::lock_guard lock(mutex_);
  return topComplete_;
}

// The entries must already be in board order; they are cut to capacity but not sorted. Too few for
// the current count_ leaves the top incomplete.
void RankIndex::refillTop(std::vector<TopEntry> entries) {
  std::lock_guard lock(mutex_);
  if (entries.size() > topCapacity_) entries.resize(topCapacity_);
  top_ = std::move(entries);
  topComplete_ = top_.size() == std::min(topCapacity_, static_cast<size_t>(count_));
  ++version_;
}

bool RankIndex::top(size_t count, std::vector<TopEntry>& out, std::uint64_t& version) const {
  std::lock_guard lock(mutex_);
  if (!topComplete_ || count > topCapacity_) return false;
  size_t n = std::min(count, top_.size());
  out.assign(top_.begin(), top_.begin() + static_cast<std::ptrdiff_t>(n));
  // Read under the same lock as the copy, so the version belongs to exactly these entries.
  version = version_;
  return true;
}

std::uint64_t RankIndex::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

std::optional<std::int64_t> RankIndex::valueOf(std::int64_t userId) const {
  std::lock_guard lock(mutex_);
  return find(userId);
}

std::optional<RankedValue> RankIndex::entryOf(std::int64_t userId) const {
  std::lock_guard lock(mutex_);
  auto value = find(userId);
  if (!value) return std::nullopt;
  // Value and rank come from one locked state, which separate calls to valueOf() and rankOf()
  // could not promise. Equal values share a rank: two players behind two higher ones are both
  // third.
  return RankedValue{*value, 1 + values_.countAbove(*value)};
}

std::int64_t RankIndex::rankOf(std::int64_t value) const {
  std::lock_guard lock(mutex_);
  // The value need not be on the board; the result is the rank it would have.
  return 1 + values_.countAbove(value);
}

std::int64_t RankIndex::size() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace backend
