/*
 * Table test of withVisibleControls. Each C0 control, DEL, U+2028 and U+2029 must become exactly
 * one U+FFFD, and every other character must pass unchanged.
 */
#include "text_util/visible_controls.h"

#include <gtest/gtest.h>

#include <string>

namespace quibex {
namespace {

struct VisibleCase {
  const char* name;
  std::u16string text;
  std::u16string shown;
};

class VisibleControls : public ::testing::TestWithParam<VisibleCase> {};

// One for one, so "\r\n" becomes two replacements and the text keeps its length.
TEST_P(VisibleControls, ReplacesEachControlCharacterByOneReplacementCharacter) {
  EXPECT_EQ(withVisibleControls(GetParam().text), GetParam().shown);
}

// The cases sit on the edges: 0x01 and 0x1F, DEL, and U+2027 and U+202A beside the separators. NEL
// U+0085 must stay.
const VisibleCase kVisibleCases[] = {
    {"Empty", u"", u""},
    {"PlainVersion", u"2.0.1 beta", u"2.0.1 beta"},
    {"Nul", std::u16string(u"2.0\0x", 5), u"2.0\uFFFDx"},
    {"CrLf", u"2.0\r\nDL_Site:", u"2.0\uFFFD\uFFFDDL_Site:"},
    {"TabAndEscape", u"\t2\x1B", u"\uFFFD2\uFFFD"},
    {"LowestAndHighestC0", u"\x01\x1F", u"\uFFFD\uFFFD"},
    {"Delete", u"2\x7F", u"2\uFFFD"},
    {"LineAndParagraphSeparators", u"a\u2028b\u2029c", u"a\uFFFDb\uFFFDc"},
    // Only what can break or end the line is replaced; every other character stays as read.
    {"BlankAndTilde", u" ~", u" ~"},
    {"C1AndNoBreakSpace", u"\u0085\u00A0", u"\u0085\u00A0"},
    {"HalfWidthKatakanaAndEmoji", u"ﾊﾞｰ\U0001F600", u"ﾊﾞｰ\U0001F600"},
    {"NeighboursOfTheSeparators", u"\u2027\u202A", u"\u2027\u202A"},
};

INSTANTIATE_TEST_SUITE_P(Texts, VisibleControls, ::testing::ValuesIn(kVisibleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quibex
