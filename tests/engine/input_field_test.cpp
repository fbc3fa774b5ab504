// What an input field accepts: whole UTF-8 characters up to its limit, no control characters.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"

namespace {

struct AcceptCase {
  const char* name;
  std::string typed;
  // Counted in characters, not bytes: a limit of 4 keeps four three-byte Japanese letters, 12
  // bytes in all. A limit of 0 means there is no limit, so the cases that use it test only which
  // characters are refused.
  int limit;
  std::string kept;
};

class InputFieldAcceptTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(InputFieldAcceptTest, KeepsWholeCharactersAndRefusesControls) {
  const AcceptCase& c = GetParam();
  EXPECT_EQ(pc::InputField::acceptedText(c.typed, c.limit), c.kept);
}

// Some literals are split after a hex escape because such an escape takes in every hex digit that
// follows: "\x7f" directly before a b would be read as \x7fb. Keep the split when editing these
// cases.
INSTANTIATE_TEST_SUITE_P(
    Texts, InputFieldAcceptTest,
    ::testing::Values(
        AcceptCase{"AsciiCutAtTheLimit", "abcdefghijklmnopqrst", 16, "abcdefghijklmnop"},
        // Sixteen characters of two bytes each: the old byte cut left "a" + 7.5 letters.
        AcceptCase{"TwoByteLettersCountAsOne",
                   "a\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4"
                   "\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4",
                   16, "a\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4"},
        AcceptCase{"JapaneseName", "\u3072\u3088\u3053\u306e\u540d\u524d", 4, "\u3072\u3088\u3053\u306e"},
        AcceptCase{"FourByteEmoji", "\U0001F414\U0001F414x", 2, "\U0001F414\U0001F414"},
        AcceptCase{"PastedTabAndNewline", "Hen\tny\r\n", 16, "Henny"},
        AcceptCase{"DeleteAndC1Controls",
                   "a\x7f"
                   "b\u0085c",
                   0, "abc"},
        AcceptCase{"StrayAndTruncatedBytes",
                   "a\xff"
                   "b\xc3",
                   0, "ab"},
        AcceptCase{"OverlongSlash",
                   "a\xc0\xaf"
                   "b",
                   0, "ab"},
        AcceptCase{"NoLimit", "\u00e9\u00e9\u00e9", 0, "\u00e9\u00e9\u00e9"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(InputFieldTest, ATextCutToTheSameValueFiresNoChange) {
  pc::Engine e;
  auto* field = e.createObject("f")->addComponent<pc::InputField>();
  field->characterLimit = 3;
  int changes = 0;
  field->onValueChanged.push_back([&](const std::string&) { ++changes; });
  // Fires the one expected change, from empty to "abc". The two later calls are reduced to "abc"
  // first and only then compared with the stored text, so neither counts.
  field->setText("abc");
  field->setText("abc\n");  // the newline is refused: nothing changed
  field->setText("abcd");   // cut to the same three characters
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(changes, 1);
}

}  // namespace
