/*
 * Checks the text helpers with small tables of input and expected output, including control
 * characters, embedded zero bytes and UTF-8.
 */
#include "base/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(StringsTest, Trim) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {" \t\r", ""}, {"  a b \r", "a b"}, {"x", "x"}, {"\tkey = v\t", "key = v"}};
  for (auto& c : cases) EXPECT_EQ(pc::trim(c.in), c.out) << c.in;
}

TEST(StringsTest, HexRoundTripsEveryByte) {
  std::string all;
  // Includes the zero byte, so both directions must work by length and not stop at a terminator.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string hex = pc::toHex(all);
  EXPECT_EQ(hex.substr(0, 6), "000102");
  EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
  EXPECT_EQ(pc::fromHex(hex), all);
  EXPECT_EQ(pc::fromHex("ABcd"), std::string("\xab\xcd"));
  // An odd number of digits or a non-hex character gives no result at all, not a partial one.
  EXPECT_FALSE(pc::fromHex("abc"));
  EXPECT_FALSE(pc::fromHex("zz"));
}

TEST(StringsTest, JsonEscaping) {
  struct Case {
    // A std::string with an explicit length, since a plain literal would end at the embedded zero
    // byte.
    std::string in;
    const char* out;
  } cases[] = {{"plain", "plain"},
               {"a\"b\\c", "a\\\"b\\\\c"},
               {"line\nnext\r\ttab", "line\\nnext\\r\\ttab"},
               {std::string("\x01\x1f", 2), "\\u0001\\u001f"},
               {std::string("nul\0x", 5), "nul\\u0000x"},
               {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}};
  for (auto& c : cases) EXPECT_EQ(pc::jsonEscape(c.in), c.out) << c.in;
  EXPECT_EQ(pc::jsonQuote("x"), "\"x\"");
}

TEST(StringsTest, UrlEncodeKeepsOnlyUnreserved) {
  EXPECT_EQ(pc::urlEncode("Az09-_.~"), "Az09-_.~");
  // The accented letter is two bytes in UTF-8, C3 and A9, and each is escaped separately.
  EXPECT_EQ(pc::urlEncode("a b/c?d=é"), "a%20b%2Fc%3Fd%3D%C3%A9");
}

}  // namespace
