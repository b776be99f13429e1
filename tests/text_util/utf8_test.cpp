/*
 * Tests of the UTF-8 helpers. decodeUtf8 must accept only shortest forms up to U+10FFFF and no
 * encoded surrogates. It must turn each byte of any other sequence into one U+FFFD and report
 * validity through its flag; the overload without the flag must give the same text. encodeUtf8
 * must join surrogate pairs and write a lone surrogate as U+FFFD, and the decoder must undo it.
 */
#include "text_util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quibex {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
  bool valid;
};

class DecodeUtf8 : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8, TakesTheShortestFormsAndReplacesEachByteOfAnyOther) {
  // The flag starts opposite to the expected value, so the check proves decodeUtf8 writes it.
  bool valid = !GetParam().valid;
  EXPECT_EQ(decodeUtf8(GetParam().bytes, valid), GetParam().text);
  EXPECT_EQ(valid, GetParam().valid);
  EXPECT_EQ(decodeUtf8(GetParam().bytes), GetParam().text);
}

// Replacement is one per byte: "\xF4\x90\x80\x80" gives four U+FFFD, and the cut "\xE8\xA1" gives
// two. A following ASCII byte such as "," is still read as itself, and in Cp932Bytes 0x5C stays a
// backslash.
const DecodeCase kDecodeCases[] = {
    {"Empty", "", u"", true},
    {"Ascii", "kez.csv", u"kez.csv", true},
    {"TwoThreeAndFourBytes", "\xC3\xBC\xE8\xA1\xA8\xF0\x9F\x98\x80", u"\u00FC\u8868\U0001F600",
     true},
    {"LargestCharacter", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"PastTheLargest", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"StrayContinuation", "a\x80z", u"a\uFFFDz", false},
    {"CutAtTheEnd", "\xE8\xA1", u"\uFFFD\uFFFD", false},
    {"CutBeforeAscii", "\xE8\xA1,1", u"\uFFFD\uFFFD,1", false},
    {"Cp932Bytes", "\x95\x5C", u"\uFFFD\\", false},
};

INSTANTIATE_TEST_SUITE_P(Bytes, DecodeUtf8, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeUtf8, WritesPairsAsOneCharacterAndALoneSurrogateAsTheReplacement) {
  EXPECT_EQ(encodeUtf8(u"b\u00FCcher \u8868\U0001F600"),
            "b\xC3\xBC" "cher \xE8\xA1\xA8\xF0\x9F\x98\x80");
  // "\xEF\xBF\xBD" is the UTF-8 form of U+FFFD, written here for a lone high and a lone low
  // surrogate.
  EXPECT_EQ(encodeUtf8(std::u16string(u"a\xD800z")), "a\xEF\xBF\xBDz");
  EXPECT_EQ(encodeUtf8(std::u16string(u"\xDC00")), "\xEF\xBF\xBD");
}

TEST(EncodeUtf8, IsUndoneByTheDecoder) {
  // Each pair of neighbours sits on a boundary between encoded lengths: 7F/80 from one to two
  // bytes, 7FF/800 from two to three, FFFF/10000 from three to four. 10FFFF is the largest
  // character.
  const std::u16string text = u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF";
  bool valid = false;
  EXPECT_EQ(decodeUtf8(encodeUtf8(text), valid), text);
  EXPECT_TRUE(valid);
}

}  // namespace
}  // namespace quibex
