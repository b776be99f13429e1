/*
 * Table tests of the ASCII number helpers. readDecimal may take only ASCII digits and must clamp
 * overlong numbers to UINT64_MAX. decimal must write what readDecimal reads back. paddedDigits
 * must write at least a given width, with zeros in front, in decimal or either case of hex. Each
 * parameterized case is named by its name field, so a failure names the case.
 */
#include "text_util/ascii_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quibex {
namespace {

// number is nullopt where the text must be refused.
struct ReadCase {
  const char* name;
  std::u16string text;
  std::optional<std::uint64_t> number;
};

class ReadDecimal : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadDecimal, ReadsDigitsAloneAndRefusesAnythingElse) {
  EXPECT_EQ(readDecimal(GetParam().text), GetParam().number);
}

// "00932" shows leading zeros are ignored. "18446744073709551616" is one past UINT64_MAX and must
// still give UINT64_MAX, not wrap to 0.
const ReadCase kReadCases[] = {
    {"Zero", u"0", 0},
    {"CodePage", u"932", 932},
    {"LeadingZeros", u"00932", 932},
    {"Largest", u"18446744073709551615", UINT64_MAX},
    // A length too large to count reads as the largest, so that no limit can let it through.
    {"OneOverTheLargest", u"18446744073709551616", UINT64_MAX},
    {"FarOverTheLargest", u"99999999999999999999999999", UINT64_MAX},
    {"Empty", u"", std::nullopt},
    {"Minus", u"-1", std::nullopt},
    {"Plus", u"+1", std::nullopt},
    {"BlankInFront", u" 1", std::nullopt},
    {"BlankBehind", u"1 ", std::nullopt},
    {"LetterBehind", u"12a", std::nullopt},
    {"HexadecimalPrefix", u"0x10", std::nullopt},
    {"FullWidthDigits", u"\uFF19\uFF13\uFF12", std::nullopt},
    {"ArabicIndicDigit", u"\u0661", std::nullopt},
};

// gtest requires these generated names to be unique identifiers, so each case name must be one.
INSTANTIATE_TEST_SUITE_P(Texts, ReadDecimal, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decimal, WritesWhatReadDecimalReadsBack) {
  // 4294967295 is the largest 32-bit unsigned value, so the round trip is checked at the top of
  // that range.
  for (const unsigned long number : {0UL, 7UL, 10UL, 4294967295UL}) {
    EXPECT_EQ(readDecimal(decimal(number)), number);
  }
  // decimal writes the sign of a negative number, even though readDecimal refuses such text.
  EXPECT_EQ(decimal(-51), u"-51");
}

struct PaddedCase {
  const char* name;
  std::uint64_t number;
  Digits digits;
  std::size_t width;
  std::string text;
};

class PaddedDigits : public ::testing::TestWithParam<PaddedCase> {};

TEST_P(PaddedDigits, WritesAtLeastTheWidthWithZerosInFront) {
  EXPECT_EQ(paddedDigits(GetParam().number, GetParam().digits, GetParam().width),
            GetParam().text);
}

// width is a minimum, never a cut. 12345 in width 4 stays "12345", and 0x2A in lower hex at width
// 8 becomes "0000002a".
const PaddedCase kPaddedCases[] = {
    {"ZeroInNoWidth", 0, Digits::Decimal, 0, "0"},
    {"Month", 7, Digits::Decimal, 2, "07"},
    {"Year", 2026, Digits::Decimal, 4, "2026"},
    {"WiderThanTheWidth", 12345, Digits::Decimal, 4, "12345"},
    {"Largest", UINT64_MAX, Digits::Decimal, 1, "18446744073709551615"},
    {"StatusInUpperHex", 0xC000000D, Digits::UpperHex, 8, "C000000D"},
    {"VolumeInLowerHex", 0x2A, Digits::LowerHex, 8, "0000002a"},
    {"LargestInHex", UINT64_MAX, Digits::LowerHex, 8, "ffffffffffffffff"},
};

INSTANTIATE_TEST_SUITE_P(Numbers, PaddedDigits, ::testing::ValuesIn(kPaddedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quibex
