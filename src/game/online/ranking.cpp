#include "game/online/ranking.h"

#include <cstddef>

using std::size_t;

namespace game {

void FieldRanking::reset(int count) {
  if (count < 0) count = 0;
  size_t n = static_cast<size_t>(count);
  dist_.assign(n, 0.f);
  pos_.assign(n, count);
  slot_.resize(n);
  order_.resize(n);
  for (int i = 0; i < count; ++i) slot_[static_cast<size_t>(i)] = order_[static_cast<size_t>(i)] = i;
}

bool FieldRanking::before(int a, int b) const {
  float da = dist_[static_cast<size_t>(a)], db = dist_[static_cast<size_t>(b)];
  return da > db || (da == db && a < b);
}

void FieldRanking::update(int entry, float distance) {
  size_t e = static_cast<size_t>(entry);
  if (dist_[e] == distance) return;
  dist_[e] = distance;
  int from = slot_[e];
  int at = from;
  int n = size();
  // Slide the entry to its new slot, moving the ones it passes by one.
  while (at > 0 && before(entry, order_[static_cast<size_t>(at - 1)])) {
    int other = order_[static_cast<size_t>(at - 1)];
    order_[static_cast<size_t>(at)] = other;
    slot_[static_cast<size_t>(other)] = at;
    --at;
  }
  while (at + 1 < n && before(order_[static_cast<size_t>(at + 1)], entry)) {
    int other = order_[static_cast<size_t>(at + 1)];
    order_[static_cast<size_t>(at)] = other;
    slot_[static_cast<size_t>(other)] = at;
    ++at;
  }
  order_[static_cast<size_t>(at)] = entry;
  slot_[e] = at;
  renumber(at < from ? at : from, at < from ? from : at);
}

// Positions of the slots lo..hi, one more on each side (the group the entry left may end right
// beside the slots it crossed), widened to whole groups of equal distance.
void FieldRanking::renumber(int lo, int hi) {
  auto d = [this](int s) { return dist_[static_cast<size_t>(order_[static_cast<size_t>(s)])]; };
  int n = size();
  if (lo > 0) --lo;
  if (hi + 1 < n) ++hi;
  while (lo > 0 && d(lo - 1) == d(lo)) --lo;
  while (hi + 1 < n && d(hi + 1) == d(hi)) ++hi;
  // The slot past the last of a group of equal distances is the group's position.
  int groupEnd = hi + 1;
  for (int s = hi; s >= lo; --s) {
    if (s < hi && d(s) != d(s + 1)) groupEnd = s + 1;
    pos_[static_cast<size_t>(order_[static_cast<size_t>(s)])] = groupEnd;
  }
}

}  // namespace game
