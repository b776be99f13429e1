#include "text_util/split_fields.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace quibex {
namespace {

const std::u16string kUntouched = u"<untouched>";

struct SplitCase {
  const char* name;
  std::int16_t count;
  std::u16string text;
  std::u16string delimiter;
  std::size_t cells;  // array size: upper bound + 1
  std::int16_t failed;
  std::vector<std::u16string> fields;  // the whole array afterwards
};

std::vector<std::u16string> untouched(std::size_t cells) {
  return std::vector<std::u16string>(cells, kUntouched);
}

class SplitFieldsTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFieldsTable, StoresFieldsAndFlag) {
  const SplitCase& c = GetParam();
  std::vector<std::u16string> fields = untouched(c.cells);
  std::int16_t failed = 7;
  SplitFields(c.count, c.text, c.delimiter, fields, failed);
  EXPECT_EQ(failed, c.failed);
  EXPECT_EQ(fields, c.fields);
}

const std::u16string U = kUntouched;

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFieldsTable,
    ::testing::Values(
        SplitCase{"TwoWords", 2, u"a b", u" ", 3, 0, {U, u"a", u"b"}},
        SplitCase{"BlanksAroundAndBetween", 2, u"   a    b  ", u" ", 3, 0, {U, u"a", u"b"}},
        SplitCase{"ThirdFieldIgnored", 2, u"a b c", u" ", 3, 0, {U, u"a", u"b"}},
        SplitCase{"OneFieldPartlyFilled", 2, u"ab", u" ", 3, 1, {U, u"ab", U}},
        SplitCase{"EmptyText", 2, u"", u" ", 3, 1, {U, U, U}},
        SplitCase{"BlanksOnly", 2, u"    ", u" ", 3, 1, {U, U, U}},
        SplitCase{"TabIsNoDelimiter", 2, u"a\tb", u" ", 3, 1, {U, u"a\tb", U}},
        SplitCase{"QuotesHaveNoMeaning", 2, u"\"my app\" 1.0", u" ", 3, 0, {U, u"\"my", u"app\""}},
        SplitCase{"CountZero", 0, u"a b", u" ", 3, 1, {U, U, U}},
        SplitCase{"CountNegative", -1, u"a b", u" ", 3, 1, {U, U, U}},
        SplitCase{"EmptyDelimiter", 2, u"a b", u"", 3, 1, {U, U, U}},
        SplitCase{"ArrayTooSmall", 2, u"a b", u" ", 2, 1, {U, U}},
        SplitCase{"CountOne", 1, u"only", u" ", 2, 0, {U, u"only"}},
        SplitCase{"LargerArrayKeepsRest", 2, u"a b c", u" ", 5, 0, {U, u"a", u"b", U, U}},
        // The scan steps by the delimiter's length: "abc" + "--" is read as "ab", "c-", "-".
        SplitCase{"LongDelimiterNotOnStep", 2, u"abc", u"--", 3, 1, {U, U, U}},
        SplitCase{"LongDelimiterOnStep", 2, u"ab--cd", u"--", 3, 0, {U, u"ab", u"cd"}},
        // "a--b": chunks "a-", "-b", then the added "--": one field "a--b".
        SplitCase{"LongDelimiterOffStepJoins", 2, u"a--b", u"--", 3, 1, {U, u"a--b", U}},
        SplitCase{"SurrogatePairsStayWhole", 2, u"\U0001F600 \U0001F601", u" ", 3, 0,
                  {U, u"\U0001F600", u"\U0001F601"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every argument is passed by reference, but only the fields and the flag may be written.
static_assert(std::is_same_v<decltype(&SplitFields),
                             void (*)(const std::int16_t&, const std::u16string&,
                                      const std::u16string&, std::vector<std::u16string>&,
                                      std::int16_t&)>);

// A 16-bit working length would overflow past 32,767 code units and end the program.
TEST(SplitFields, SplitsTextsLongerThanSixteenBits) {
  const std::u16string id(40000, u'x');
  const std::u16string ver(30000, u'9');
  std::vector<std::u16string> fields(3);
  std::int16_t failed = 1;
  SplitFields(2, id + u"   " + ver + u" tail", u" ", fields, failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(fields[1], id);
  EXPECT_EQ(fields[2], ver);
}

// The field index must pass the largest 16-bit count by one without wrapping.
TEST(SplitFields, LargestCount) {
  const std::int16_t count = 32767;
  std::u16string text;
  for (int i = 0; i < count; ++i) text += u"f ";
  std::vector<std::u16string> fields(static_cast<std::size_t>(count) + 1);
  std::int16_t failed = 1;
  SplitFields(count, text, u" ", fields, failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(fields[32767], u"f");

  text.resize(text.size() - 2);
  std::vector<std::u16string> fewer(static_cast<std::size_t>(count) + 1);
  SplitFields(count, text, u" ", fewer, failed);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(fewer[32766], u"f");
  EXPECT_EQ(fewer[32767], u"");
}

}  // namespace
}  // namespace quibex
