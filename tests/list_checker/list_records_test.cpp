// The observed reading against the fake platform: what the reader reports of each item, also
// when the list arrives a few bytes at a time, so that every item, blank and line end is cut by
// block boundaries.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "list_checker/list_records.h"

namespace quibex {
namespace {

// Every trap of the item rules in one list, line by line:
//   1  blanks around both items, CR LF
//   2  a quoted identifier with a comma, text dropped after its mark, LF alone
//   3  three items, CR alone
//   4  (an empty line, CR LF) then
//   5  a quoted version over two lines, ended by CR LF on line 6
//   7  an empty item after a comma
//   8  g pairs with it as a version, and h, alone at the end of the file, has none
const std::string kList =
    "  a  ,  1  \r\n"
    "\"b,c\"x,2\n"
    "d,3,e\r"
    "\r\n"
    "4,\"5\r\n6\"\r\n"
    "f,\r\n"
    "g\r\n"
    "h";

struct Expected {
  std::u16string text;
  std::size_t line;
  bool unterminated, blanksSkipped, blanksTrimmed, textDropped;
};

const Expected kItems[] = {
    {u"a", 1, false, true, true, false},
    {u"1", 1, false, true, true, false},
    {u"b,c", 2, false, false, false, true},
    {u"2", 2, false, false, false, false},
    {u"d", 3, false, false, false, false},
    {u"3", 3, false, false, false, false},
    {u"e", 3, false, false, false, false},
    {u"4", 5, false, false, false, false},
    {u"5\r\n6", 5, false, false, false, false},
    {u"f", 7, false, false, false, false},
    {u"", 7, false, false, false, false},
    {u"g", 8, false, false, false, false},
    {u"h", 9, false, false, false, false},
};

class ObservedReading : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ObservedReading, ReportsEveryItemWhereverTheBlocksEnd) {
  fake::FakePlatform platform;
  platform.files[u"kez.csv"] = kList;
  platform.pieceSize = GetParam();
  const ListRecords list = readListRecords(platform);

  std::vector<const ListItem*> items;
  for (const ListRecord& record : list.records) {
    items.push_back(&record.identifier);
    if (record.version) items.push_back(&*record.version);
  }
  ASSERT_EQ(items.size(), std::size(kItems));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    const Expected& expected = kItems[i];
    const ItemFacts& facts = items[i]->facts;
    EXPECT_EQ(items[i]->text, expected.text);
    EXPECT_EQ(facts.line, expected.line);
    EXPECT_EQ(facts.unterminated, expected.unterminated);
    EXPECT_EQ(facts.blanksSkipped, expected.blanksSkipped);
    EXPECT_EQ(facts.blanksTrimmed, expected.blanksTrimmed);
    EXPECT_EQ(facts.textDropped, expected.textDropped);
  }
  EXPECT_FALSE(list.records.back().version);
  ASSERT_TRUE(list.failure);
  EXPECT_EQ(list.failure->number(), 62);
  EXPECT_EQ(list.loneLf.count, 1u);
  EXPECT_EQ(list.loneLf.firstLine, 2u);
  EXPECT_EQ(list.loneCr.count, 1u);
  EXPECT_EQ(list.loneCr.firstLine, 3u);
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, ObservedReading, ::testing::Values(1, 2, 3, 7, 1 << 20));

// A quoted item that the file ends inside is unterminated; its closing mark never came.
TEST(ObservedReadingEnds, AnUnterminatedQuotationMarkRunsToTheEnd) {
  fake::FakePlatform platform;
  platform.files[u"kez.csv"] = "a,\"1\r\nb";
  platform.pieceSize = 2;
  const ListRecords list = readListRecords(platform);
  ASSERT_EQ(list.records.size(), 1u);
  ASSERT_TRUE(list.records[0].version);
  EXPECT_EQ(list.records[0].version->text, u"1\r\nb");
  EXPECT_TRUE(list.records[0].version->facts.unterminated);
  EXPECT_FALSE(list.failure);
}

// A failure in the middle of the list stops the reading with that failure.
TEST(ObservedReadingEnds, AReadFailureIsKept) {
  fake::FakePlatform platform;
  platform.files[u"kez.csv"] = "a,1\r\n";
  platform.readFailure = fake::ReadFailure{0, FailureNumber::DeviceIoError};
  const ListRecords list = readListRecords(platform);
  EXPECT_TRUE(list.records.empty());
  ASSERT_TRUE(list.failure);
  EXPECT_EQ(list.failure->number(), 57);
}

}  // namespace
}  // namespace quibex
