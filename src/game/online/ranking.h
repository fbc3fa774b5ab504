#pragma once
// The live ranking of an online field: every entry's place by distance, kept up to date one
// report at a time. An entry's position is the number of entries (itself included) whose
// distance is at least its own: the farthest is 1, equal distances share the largest number
// of their group, and at the start every entry has position N. Entries are held sorted by
// distance, farthest first, ties by entry index, so a report moves one entry a few slots and
// only the positions it passed change: no sort, no quadratic count.
#include <cstddef>
#include <vector>

namespace game {

class FieldRanking {
 public:
  // `count` entries, all at distance 0.
  void reset(int count);
  int size() const { return static_cast<int>(order_.size()); }

  // Entry `entry`'s distance becomes `distance`; the positions are current when this returns.
  // The caller has checked both (an index in range, a finite distance >= 0).
  void update(int entry, float distance);

  float distance(int entry) const { return dist_[static_cast<size_t>(entry)]; }
  int position(int entry) const { return pos_[static_cast<size_t>(entry)]; }
  // The entry in slot `rank` of the order (0 = the farthest).
  int entryAt(int rank) const { return order_[static_cast<size_t>(rank)]; }

 private:
  void renumber(int lo, int hi);
  bool before(int a, int b) const;  // entry a sorts ahead of entry b
  std::vector<float> dist_;         // by entry
  std::vector<int> pos_;            // by entry
  std::vector<int> slot_;           // by entry: its index in order_
  std::vector<int> order_;          // entries, farthest first
};

}  // namespace game
