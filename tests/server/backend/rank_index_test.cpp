// The memory index of a board against a plain model: values, ranks and the kept top agree
// after every change, through block splits, emptied blocks, lowered values and refills.

#include "backend/rank_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace backend::test {
namespace {

TEST(OrderedValuesTest, CountsAboveLikeASortedMultiset) {
  std::mt19937_64 rng(5);
  OrderedValues values;
  std::multiset<std::int64_t> model;
  std::vector<std::int64_t> seed;
  for (int i = 0; i < 3000; ++i) seed.push_back(static_cast<std::int64_t>(rng() % 50));
  values.assign(seed);
  model.insert(seed.begin(), seed.end());
  // Few distinct values: blocks of equal values split and empty again.
  for (int step = 0; step < 20000; ++step) {
    std::int64_t v = static_cast<std::int64_t>(rng() % 60) - 5;
    if (rng() % 3 == 0) {
      bool had = model.count(v) > 0;
      if (had) model.erase(model.find(v));
      ASSERT_EQ(values.erase(v), had) << "step " << step;
    } else {
      values.insert(v);
      model.insert(v);
    }
    std::int64_t probe = static_cast<std::int64_t>(rng() % 70) - 10;
    ASSERT_EQ(values.countAbove(probe), static_cast<std::int64_t>(std::distance(model.upper_bound(probe), model.end())))
        << "step " << step << " probe " << probe;
    ASSERT_EQ(values.size(), static_cast<std::int64_t>(model.size()));
  }
  // Emptied completely and filled again.
  for (std::int64_t v : std::vector<std::int64_t>(model.begin(), model.end())) ASSERT_TRUE(values.erase(v));
  EXPECT_EQ(values.size(), 0);
  EXPECT_EQ(values.countAbove(0), 0);
  EXPECT_FALSE(values.erase(3));
  values.insert(7);
  EXPECT_EQ(values.countAbove(6), 1);
  EXPECT_EQ(values.countAbove(7), 0);
}

// The board as the database orders it: higher value first, ties by name bytes.
std::vector<TopEntry> ordered(const std::map<std::int64_t, std::pair<std::string, std::int64_t>>& players) {
  std::vector<TopEntry> all;
  for (const auto& [id, p] : players) all.push_back({p.first, p.second});
  std::sort(all.begin(), all.end(), [](const TopEntry& a, const TopEntry& b) {
    return a.value != b.value ? a.value > b.value : a.userName < b.userName;
  });
  return all;
}

struct Case {
  const char* name;
  bool lowers;  // values may go down (a "latest" board) as well as up
  size_t capacity;
};

class RankIndexTest : public ::testing::TestWithParam<Case> {};

TEST_P(RankIndexTest, AgreesWithTheModelAfterEveryChange) {
  const Case& c = GetParam();
  std::mt19937_64 rng(11);
  RankIndex index(c.capacity);
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> model;
  std::vector<RankIndex::Seed> seeds;
  // Ids spread so that some live in the flat array and some far beyond it; names with bytes
  // above 0x7f order after ASCII, as in the database.
  auto nameOf = [](std::int64_t id) { return (id % 7 == 0 ? "\xc3\xa9" : "p") + std::to_string(id % 1000); };
  for (std::int64_t id = 1; id <= 300; ++id) {
    std::int64_t userId = id % 10 == 0 ? id * 1'000'000'007 : id;
    std::int64_t value = static_cast<std::int64_t>(rng() % 40);
    seeds.push_back({userId, nameOf(userId), value});
    model[userId] = {nameOf(userId), value};
  }
  index.load(seeds);
  int refills = 0;
  for (int step = 0; step < 4000; ++step) {
    std::int64_t userId;
    if (rng() % 10 == 0)
      userId = 100000 + static_cast<std::int64_t>(rng() % 100000);  // a new player
    else
      userId = std::next(model.begin(), static_cast<std::ptrdiff_t>(rng() % model.size()))->first;
    auto it = model.find(userId);
    std::int64_t old = it == model.end() ? -1000 : it->second.second;
    std::int64_t value = static_cast<std::int64_t>(rng() % 60);
    if (!c.lowers && value < old) continue;
    std::string name = it == model.end() ? nameOf(userId) : it->second.first;
    index.set(userId, name, value);
    model[userId] = {name, value};
    auto board = ordered(model);
    if (!index.topComplete()) {
      ASSERT_TRUE(c.lowers) << "a board whose values only grow keeps its top by itself";
      board.resize(std::min(board.size(), c.capacity));
      index.refillTop(board);
      ++refills;
      board = ordered(model);
    }
    std::vector<TopEntry> top;
    std::uint64_t version = 0;
    size_t count = 1 + static_cast<size_t>(rng() % c.capacity);
    ASSERT_TRUE(index.top(count, top, version));
    ASSERT_EQ(top.size(), std::min(count, board.size()));
    for (size_t i = 0; i < top.size(); ++i) {
      ASSERT_EQ(top[i].userName, board[i].userName) << "step " << step << " entry " << i;
      ASSERT_EQ(top[i].value, board[i].value);
    }
    ASSERT_EQ(index.size(), static_cast<std::int64_t>(model.size()));
    // Ranks: 1 + the players strictly above.
    std::int64_t probe = std::next(model.begin(), static_cast<std::ptrdiff_t>(rng() % model.size()))->first;
    std::int64_t v = model[probe].second;
    std::int64_t above = 0;
    for (const auto& [id, p] : model) above += p.second > v;
    auto entry = index.entryOf(probe);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->value, v);
    ASSERT_EQ(entry->rank, above + 1) << "step " << step;
  }
  EXPECT_FALSE(index.entryOf(-5));
  std::vector<TopEntry> beyond;
  std::uint64_t version = 0;
  EXPECT_FALSE(index.top(c.capacity + 1, beyond, version)) << "past the kept top the database answers";
  if (c.lowers) {
    EXPECT_GT(refills, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, RankIndexTest,
                         ::testing::Values(Case{"best_small_top", false, 5}, Case{"best_large_top", false, 1000},
                                           Case{"latest_small_top", true, 5}, Case{"latest_mid_top", true, 40}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(RankIndexVersionTest, ChangesOnlyWithTheBoard) {
  RankIndex index(3);
  auto v0 = index.version();
  index.set(1, "a", 10);
  auto v1 = index.version();
  EXPECT_NE(v0, v1);
  index.set(1, "a", 10);  // the same value: nothing changed
  EXPECT_EQ(index.version(), v1);
  index.set(1, "a", 11);
  EXPECT_NE(index.version(), v1);
}

}  // namespace
}  // namespace backend::test
