#include "version_list/list_reader.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace quibex {
namespace {

using Pair = std::pair<std::u16string, std::u16string>;

struct ReadCase {
  const char* name;
  std::string list;
  std::vector<Pair> pairs;           // every pair read while the list is not at its end
  std::optional<int> failureNumber;  // raised by the read after the last pair, if any
};

// Reads the whole list as the check does, but without stopping at a match.
struct ReadResult {
  std::vector<Pair> pairs;
  std::optional<int> failureNumber;
};

ReadResult readAll(testing::FakePlatform& platform) {
  ReadResult result;
  ListReader list(platform);
  list.open(u"kez.csv");
  try {
    while (!list.atEnd()) {
      Pair pair;
      list.readPair(pair.first, pair.second);
      result.pairs.push_back(pair);
    }
    list.close();
  } catch (const PlatformFailure& failure) {
    result.failureNumber = failure.number();
  }
  return result;
}

// Every case is read once in large blocks and once a byte at a time, so that each item, line
// end and character is also cut by a block boundary.
class ListReaderTable : public ::testing::TestWithParam<std::tuple<ReadCase, std::size_t>> {};

TEST_P(ListReaderTable, ReadsPairsByTheItemRules) {
  const auto& [c, chunk] = GetParam();
  testing::FakePlatform platform;
  platform.files[u"kez.csv"] = c.list;
  platform.readChunk = chunk;
  const ReadResult result = readAll(platform);
  EXPECT_EQ(result.pairs, c.pairs);
  EXPECT_EQ(result.failureNumber, c.failureNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListReaderTable,
    ::testing::Combine(
        ::testing::Values(
            ReadCase{"Empty", "", {}, {}},
            ReadCase{"TwoRecords", "app1,1.0\r\napp2,2.5\r\n", {{u"app1", u"1.0"}, {u"app2", u"2.5"}}, {}},
            ReadCase{"NoFinalLineEnd", "app1,1.0\r\napp2,2.5", {{u"app1", u"1.0"}, {u"app2", u"2.5"}}, {}},
            ReadCase{"QuotedVersion", "app,\"1.0\"\r\n", {{u"app", u"1.0"}}, {}},
            ReadCase{"QuotedIdentifierWithComma", "\"my, app\",2\r\n", {{u"my, app", u"2"}}, {}},
            ReadCase{"QuotedKeepsBlanks", "\"  a b  \",\" 1 \"\r\n", {{u"  a b  ", u" 1 "}}, {}},
            ReadCase{"LeadingBlanksSkipped", "   app,   1.0\r\n", {{u"app", u"1.0"}}, {}},
            ReadCase{"TrailingBlanksDropped", "app  ,1.0   \r\n", {{u"app", u"1.0"}}, {}},
            ReadCase{"TabIsKept", "\tapp,1.0\t\r\n", {{u"\tapp", u"1.0\t"}}, {}},
            ReadCase{"AfterClosingQuoteDropped", "\"app\"xyz,\"1\" junk\r\n", {{u"app", u"1"}}, {}},
            ReadCase{"ThreeItemsShiftPairing", "a,1,x\r\nb,2\r\n", {{u"a", u"1"}, {u"x", u"b"}}, 62},
            ReadCase{"PairAcrossLines", "a\r\n1\r\nb\r\n2\r\n", {{u"a", u"1"}, {u"b", u"2"}}, {}},
            ReadCase{"EmptyVersion", "a,\r\nb,2\r\n", {{u"a", u""}, {u"b", u"2"}}, {}},
            ReadCase{"EmptyLinesSkipped", "\r\n\r\na,1\r\n\r\n\r\nb,2\r\n\r\n", {{u"a", u"1"}, {u"b", u"2"}}, {}},
            ReadCase{"OnlyLineEnd", "\r\n", {}, {}},
            ReadCase{"LoneCrAndLf", "a,1\rb,2\nc,3", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}}, {}},
            ReadCase{"IdentifierWithoutVersion", "a,1\r\nb\r\n", {{u"a", u"1"}}, 62},
            ReadCase{"IdentifierAndCommaAtEnd", "a,1\r\nb,", {{u"a", u"1"}}, 62},
            ReadCase{"UnterminatedQuoteRunsToEnd", "a,\"1.0\r\nb,2", {{u"a", u"1.0\r\nb,2"}}, {}},
            ReadCase{"QuotedItemAtEnd", "a,\"1\"", {{u"a", u"1"}}, {}},
            ReadCase{"NulBytesAreCharacters", std::string("a\0b,1\0", 6), {{std::u16string(u"a\0b", 3), std::u16string(u"1\0", 2)}}, {}},
            ReadCase{"MultiByteCharacters", "\xE3\x82\xA2\xE3\x83\x97\xE3\x83\xAA,\xF0\x9F\x98\x80\r\n", {{u"アプリ", u"\U0001F600"}}, {}},
            ReadCase{"InvalidBytesReplaced", "\xFF" "a,1\r\n", {{u"\uFFFDa", u"1"}}, {}}),
        ::testing::Values(std::size_t{1} << 20, std::size_t{1})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == 1 ? "_ByteByByte" : "_Blocks");
    });

TEST(ListReader, OpenFailuresCarryTheirNumbers) {
  for (const FailureNumber number : {FailureNumber::FileNotFound, FailureNumber::PermissionDenied,
                                     FailureNumber::PathFileAccessError}) {
    testing::FakePlatform platform;
    platform.openFailures[u"kez.csv"] = number;
    ListReader list(platform);
    try {
      list.open(u"kez.csv");
      ADD_FAILURE() << "open did not fail";
    } catch (const PlatformFailure& failure) {
      EXPECT_EQ(failure.number(), static_cast<int>(number));
    }
  }
}

TEST(ListReader, ReadsOneBlockWhenTheFirstRecordIsEnough) {
  testing::FakePlatform platform;
  std::string list = "app,1.0\r\n";
  while (list.size() < 1'000'000) list += "other,9.9\r\n";
  platform.files[u"kez.csv"] = list;
  ListReader reader(platform);
  reader.open(u"kez.csv");
  std::u16string identifier;
  std::u16string version;
  ASSERT_FALSE(reader.atEnd());
  reader.readPair(identifier, version);
  EXPECT_EQ(identifier, u"app");
  EXPECT_LT(platform.bytesRead, list.size() / 10);
}

TEST(ListReader, LongItemsAreReadWhole) {
  testing::FakePlatform platform;
  const std::string id(300'000, 'i');
  const std::string ver(200'000, 'v');
  platform.files[u"kez.csv"] = id + "," + ver + "\r\n";
  const ReadResult result = readAll(platform);
  ASSERT_EQ(result.pairs.size(), 1u);
  EXPECT_EQ(result.pairs[0].first, std::u16string(id.begin(), id.end()));
  EXPECT_EQ(result.pairs[0].second, std::u16string(ver.begin(), ver.end()));
}

}  // namespace
}  // namespace quibex
