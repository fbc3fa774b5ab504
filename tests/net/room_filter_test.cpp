/*
 * Parses filter strings with parseRoomFilter and checks either the truth value the parsed filter
 * gives for one fixed set of room properties, or the exact error text for input it refuses. The
 * first two tests are tables, so a new grammar rule or message means a new row, and each check
 * prints the filter text to show which row failed. The last test probes the limits on nesting and
 * length.
 */
#include "net/room_filter.h"

#include <gtest/gtest.h>

namespace pc::net {
namespace {

// An integer beside two strings lets the table compare both kinds and mix them. The quote inside
// name is what the doubled '' in a literal has to match.
const Properties kRoom = {{"C0", std::string("betNumber0")}, {"size", 2}, {"name", std::string("it's")}};

TEST(RoomFilterTest, EvaluatesComparisonsAndLogicOverLobbyProperties) {
  struct Case {
    const char* filter;
    bool match;
  } cases[] = {
      {"C0 = 'betNumber0'", true},
      {"C0 = 'betNumber1'", false},
      {"C0 <> 'betNumber1'", true},
      {"size < 3", true},
      {"size > 2", false},
      {"size <= 2", true},
      {"size >= 3", false},
      {"2 = size", true},
      {"size = -2", false},
      {"C0 < 'betNumber1'", true},  // strings compare byte by byte
      {"name = 'it''s'", true},
      {"C0 = 'betNumber0' AND size = 2", true},
      {"C0 = 'x' OR size = 2", true},
      {"C0 = 'x' OR size = 3 AND C0 = 'betNumber0'", false},  // AND binds tighter than OR
      {"(C0 = 'x' OR size = 2) AND C0 = 'betNumber0'", true},
      {"NOT C0 = 'x'", true},
      {"not (size = 2 and c0 = 'betNumber0')", true},  // keywords in any case; names are exact
      {"missing = 1", false},
      {"NOT missing = 1", true},
      {"size = '2'", false},  // an integer never equals a string
      {"", true},
      {"   ", true},
  };
  for (const Case& k : cases) {
    FilterResult f = parseRoomFilter(k.filter);
    ASSERT_TRUE(f.ok()) << k.filter << ": " << f.error;
    EXPECT_EQ(f.filter.matches(kRoom), k.match) << k.filter;
  }
}

TEST(RoomFilterTest, RejectsWhatIsNotInTheGrammarWithItsPosition) {
  struct Case {
    const char* filter;
    // Positions count from 1, and the end of the filter is one past its last character: "(C0 =
    // 'x'" has nine characters, so its end is reported at 10.
    const char* error;
  } cases[] = {
      {"C0 = 'betNumber0", "bad filter: unterminated string at position 6"},
      {"C0 == 'x'", "bad filter: expected a property name, a string or a number, found comparison at position 5"},
      {"C0 = 'x'; DROP TABLE rooms", "bad filter: unexpected character ';' at position 9"},
      {"C0 'x'", "bad filter: expected =, <>, <, >, <= or >=, found string 'x' at position 4"},
      {"(C0 = 'x'", "bad filter: missing ')' for the '(' at position 1, found end of filter at position 10"},
      {"C0 = 'x' AND",
       "bad filter: expected a property name, a string or a number, found end of filter at position 13"},
      {"C0 = 'x' size = 1", "bad filter: unexpected 'size' at position 10"},
      {"size = 99999999999", "bad filter: number out of range at position 8"},
      {"size = 12ab", "bad filter: bad number at position 8"},
      {"C0 LIKE 'x%'", "bad filter: expected =, <>, <, >, <= or >=, found 'LIKE' at position 4"},
  };
  for (const Case& k : cases) EXPECT_EQ(parseRoomFilter(k.filter).error, k.error) << k.filter;
}

TEST(RoomFilterTest, BoundsNestingAndLength) {
  std::string deep(40, '(');
  deep += "size = 2";
  deep += std::string(40, ')');
  EXPECT_EQ(parseRoomFilter(deep).error.rfind("bad filter: filter nested too deeply", 0), 0u);
  std::string nots;
  for (int i = 0; i < 40; ++i) nots += "NOT ";
  EXPECT_FALSE(parseRoomFilter(nots + "size = 2").ok());
  // Spaces alone parse as an empty filter that matches, so here the length is the only ground for
  // refusal.
  EXPECT_EQ(parseRoomFilter(std::string(kMaxFilterBytes + 1, ' ')).error, "filter longer than 512 bytes");
  // A long but flat chain is fine.
  std::string chain = "size = 2";
  while (chain.size() < 480) chain += " AND size = 2";
  // The chain grows by 13 bytes from 8 until it reaches 480, so it ends at 489 bytes with 38
  // comparisons, still under the length limit.
  FilterResult f = parseRoomFilter(chain);
  ASSERT_TRUE(f.ok()) << f.error;
  EXPECT_TRUE(f.filter.matches(kRoom));
}

}  // namespace
}  // namespace pc::net
