#include "version_list/list_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fake_platform.h"

namespace quibex {
namespace {

using fake::FakePlatform;
using Pair = std::pair<std::u16string, std::u16string>;

struct ListCase {
  const char* name;
  std::string list;
  std::vector<Pair> pairs;           // every pair read while the list is not at its end
  std::optional<int> failureNumber;  // raised by the read after the last pair, if any
  // Identifiers that the lookup must not find, beside one that no list holds: near misses of
  // the listed ones.
  std::vector<std::u16string> absent = {};
};

// Failures name the case, not its bytes.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

const std::u16string kNotListed = u"not listed";

FakePlatform withList(const std::string& list, std::size_t pieceSize) {
  FakePlatform platform;
  platform.files[u"kez.csv"] = list;
  platform.pieceSize = pieceSize;
  return platform;
}

// Reads the whole list as the check does, but without stopping at a match.
struct ReadResult {
  std::vector<Pair> pairs;
  std::optional<int> failureNumber;
};

ReadResult readAll(FakePlatform& platform) {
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

// Looks an application up as the check does.
struct FindResult {
  std::optional<std::u16string> version;  // the version found, or none when the list ends first
  std::optional<int> failureNumber;
};

FindResult findIn(FakePlatform& platform, const std::u16string& appId) {
  FindResult result;
  ListReader list(platform);
  list.open(u"kez.csv");
  try {
    std::u16string version = u"untouched";
    if (list.findVersion(appId, version)) {
      result.version = version;
    } else {
      EXPECT_EQ(version, u"untouched");
    }
    list.close();
  } catch (const PlatformFailure& failure) {
    result.failureNumber = failure.number();
  }
  return result;
}

// Every case is read in large blocks, in blocks of a few bytes and a byte at a time, so that
// each item, line end, character and record is also cut by a block boundary.
class ListReaderTable : public ::testing::TestWithParam<std::tuple<ListCase, std::size_t>> {};

TEST_P(ListReaderTable, ReadsPairsByTheItemRules) {
  const auto& [c, pieceSize] = GetParam();
  FakePlatform platform = withList(c.list, pieceSize);
  const ReadResult result = readAll(platform);
  EXPECT_EQ(result.pairs, c.pairs);
  EXPECT_EQ(result.failureNumber, c.failureNumber);
}

// The lookup is the same as reading pairs up to the application's first record, though it
// passes plain records of other applications over without decoding them: each listed identifier
// gives the version of its first record; any other reads the list to its end, failure and all.
TEST_P(ListReaderTable, FindsTheFirstRecordOfTheApplication) {
  const auto& [c, pieceSize] = GetParam();
  std::vector<std::pair<std::u16string, FindResult>> lookups;
  for (const Pair& pair : c.pairs) {
    const bool seen = std::any_of(lookups.begin(), lookups.end(),
                                  [&](const auto& lookup) { return lookup.first == pair.first; });
    if (!seen) lookups.push_back({pair.first, {pair.second, {}}});
  }
  lookups.push_back({kNotListed, {{}, c.failureNumber}});
  for (const std::u16string& identifier : c.absent) {
    lookups.push_back({identifier, {{}, c.failureNumber}});
  }

  for (std::size_t i = 0; i < lookups.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "lookup " << i);
    FakePlatform platform = withList(c.list, pieceSize);
    const FindResult result = findIn(platform, lookups[i].first);
    EXPECT_EQ(result.version, lookups[i].second.version);
    EXPECT_EQ(result.failureNumber, lookups[i].second.failureNumber);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListReaderTable,
    ::testing::Combine(
        ::testing::Values(
            ListCase{"Empty", "", {}, {}},
            ListCase{"TwoRecords", "app1,1.0\r\napp2,2.5\r\n", {{u"app1", u"1.0"}, {u"app2", u"2.5"}}, {}},
            ListCase{"NumberedNames", "App1,1.0\r\nApp2,2.0\r\nApp3,3.0\r\n", {{u"App1", u"1.0"}, {u"App2", u"2.0"}, {u"App3", u"3.0"}}, {}, {u"App"}},
            ListCase{"NoFinalLineEnd", "app1,1.0\r\napp2,2.5", {{u"app1", u"1.0"}, {u"app2", u"2.5"}}, {}},
            ListCase{"FirstRecordCounts", "B,0\r\nA,1\r\nB,2\r\nA,3\r\n", {{u"B", u"0"}, {u"A", u"1"}, {u"B", u"2"}, {u"A", u"3"}}, {}},
            ListCase{"PrefixIsNoMatch", "App10,1\r\nApp,2\r\n", {{u"App10", u"1"}, {u"App", u"2"}}, {}, {u"App1"}},
            ListCase{"CaseDiffers", "app,1\r\nAPP,2\r\n", {{u"app", u"1"}, {u"APP", u"2"}}, {}, {u"App"}},
            ListCase{"QuotedVersion", "app,\"1.0\"\r\n", {{u"app", u"1.0"}}, {}},
            ListCase{"QuotedIdentifierWithComma", "\"my, app\",2\r\n", {{u"my, app", u"2"}}, {}},
            ListCase{"QuotedAfterPlain", "x,0\r\n\"my, app\",2\r\n", {{u"x", u"0"}, {u"my, app", u"2"}}, {}},
            ListCase{"QuotedVersionOfOther", "x,\"0, 1\"\r\nApp,2\r\n", {{u"x", u"0, 1"}, {u"App", u"2"}}, {}},
            ListCase{"QuotedKeepsBlanks", "\"  a b  \",\" 1 \"\r\n", {{u"  a b  ", u" 1 "}}, {}},
            ListCase{"LeadingBlanksSkipped", "   app,   1.0\r\n", {{u"app", u"1.0"}}, {}},
            ListCase{"TrailingBlanksDropped", "app  ,1.0   \r\n", {{u"app", u"1.0"}}, {}},
            ListCase{"BlankBeforeCommaDropped", "x,0\r\nApp ,1\r\n", {{u"x", u"0"}, {u"App", u"1"}}, {}},
            ListCase{"TabIsKept", "\tapp,1.0\t\r\n", {{u"\tapp", u"1.0\t"}}, {}},
            ListCase{"AfterClosingQuoteDropped", "\"app\"xyz,\"1\" junk\r\n", {{u"app", u"1"}}, {}},
            ListCase{"ThreeItemsShiftPairing", "a,1,x\r\nb,2\r\n", {{u"a", u"1"}, {u"x", u"b"}}, 62},
            ListCase{"ThreeItemsShiftPairingOntoTheApplication", "x,0,App\r\n1,y\r\n", {{u"x", u"0"}, {u"App", u"1"}}, 62},
            ListCase{"PairAcrossLines", "a\r\n1\r\nb\r\n2\r\n", {{u"a", u"1"}, {u"b", u"2"}}, {}},
            ListCase{"EmptyVersion", "a,\r\nb,2\r\n", {{u"a", u""}, {u"b", u"2"}}, {}},
            ListCase{"EmptyVersionOfTheFirstRecord", "a,1\r\nApp,\r\nApp,2\r\n", {{u"a", u"1"}, {u"App", u""}, {u"App", u"2"}}, {}},
            ListCase{"EmptyLinesSkipped", "\r\n\r\na,1\r\n\r\n\r\nb,2\r\n\r\n", {{u"a", u"1"}, {u"b", u"2"}}, {}},
            ListCase{"BlankLinesBetween", "a,1\r\n\r\n   \r\nApp,2\r\n", {{u"a", u"1"}, {u"App", u"2"}}, {}},
            ListCase{"OnlyLineEnd", "\r\n", {}, {}},
            ListCase{"LoneCrAndLf", "a,1\rb,2\nc,3", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}}, {}},
            ListCase{"LoneLfAndCr", "a,1\nb,2\rApp,3", {{u"a", u"1"}, {u"b", u"2"}, {u"App", u"3"}}, {}},
            ListCase{"IdentifierWithoutVersion", "a,1\r\nb\r\n", {{u"a", u"1"}}, 62, {u"b"}},
            ListCase{"EndsAfterIdentifier", "a,1\r\nb", {{u"a", u"1"}}, 62, {u"b"}},
            ListCase{"IdentifierAndCommaAtEnd", "a,1\r\nb,", {{u"a", u"1"}}, 62, {u"b"}},
            ListCase{"UnterminatedQuoteRunsToEnd", "a,\"1.0\r\nb,2", {{u"a", u"1.0\r\nb,2"}}, {}, {u"b"}},
            ListCase{"QuotedItemAtEnd", "a,\"1\"", {{u"a", u"1"}}, {}},
            ListCase{"NulBytesAreCharacters", std::string("a\0b,1\0", 6), {{std::u16string(u"a\0b", 3), std::u16string(u"1\0", 2)}}, {}, {u"a"}},
            ListCase{"MultiByteCharacters", "\xE3\x82\xA2\xE3\x83\x97\xE3\x83\xAA,\xF0\x9F\x98\x80\r\n", {{u"アプリ", u"\U0001F600"}}, {}},
            ListCase{"NonAsciiIdentifier", "\xC3\xA4pp,1\r\n\xC3\xA4pp2,2\r\n", {{u"\u00E4pp", u"1"}, {u"\u00E4pp2", u"2"}}, {}},
            ListCase{"NonAsciiApplicationAmongAscii", "aepp,1\r\n\xC3\xA4pp,2\r\n", {{u"aepp", u"1"}, {u"\u00E4pp", u"2"}}, {}},
            ListCase{"InvalidBytesReplaced", "\xFF" "a,1\r\n", {{u"\uFFFDa", u"1"}}, {}},
            ListCase{"QuotedRecordsBeforeTheApplication", "\"a, b\", \"1\"\r\n\"c\",\"2\" x\r\n\r\n  \"App\" , \"3\"\r\n", {{u"a, b", u"1"}, {u"c", u"2"}, {u"App", u"3"}}, {}, {u"a", u"App\" "}},
            ListCase{"QuotedVersionHoldsARecord", "x,\"0\r\nApp,1\r\n\"\r\nApp,2\r\n", {{u"x", u"0\r\nApp,1\r\n"}, {u"App", u"2"}}, {}},
            ListCase{"QuotedIdentifierHoldsARecord", "\"x\r\nApp,1\r\n\",0\r\nApp,2\r\n", {{u"x\r\nApp,1\r\n", u"0"}, {u"App", u"2"}}, {}, {u"x"}}),
        ::testing::Values(std::size_t{0}, std::size_t{5}, std::size_t{1})),
    [](const auto& info) {
      const std::size_t pieceSize = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) +
             (pieceSize == 1 ? "_ByteByByte" : pieceSize == 5 ? "_SmallBlocks" : "_Blocks");
    });

// Only a code page that keeps ASCII lets identifiers be compared byte for byte; under one that
// does not, each identifier is decoded first and compared as text.
TEST(ListReader, ComparesDecodedIdentifiersWhereTheCodePageChangesAscii) {
  FakePlatform keepsAscii = withList("x,0\r\nC:\\App,1\r\n", 0);
  EXPECT_EQ(findIn(keepsAscii, u"C:\\App").version, u"1");
  EXPECT_EQ(findIn(keepsAscii, u"C:\u00A5App").version, std::nullopt);

  FakePlatform yen = withList("x,0\r\nC:\\App,1\r\n", 0);
  yen.codePage = fake::CodePage::YenForBackslash;
  EXPECT_EQ(findIn(yen, u"C:\\App").version, std::nullopt);
  EXPECT_EQ(findIn(yen, u"C:\u00A5App").version, u"1");
}

// Both ways of reading stop in the first block when the first record is enough.
TEST(ListReader, ReadsOneBlockWhenTheFirstRecordIsEnough) {
  std::string list = "app,1.0\r\n";
  while (list.size() < 1'000'000) list += "other,9.9\r\n";

  FakePlatform byPairs = withList(list, 0);
  ListReader reader(byPairs);
  reader.open(u"kez.csv");
  std::u16string identifier;
  std::u16string version;
  ASSERT_FALSE(reader.atEnd());
  reader.readPair(identifier, version);
  EXPECT_EQ(identifier, u"app");
  EXPECT_LT(byPairs.bytesRead, list.size() / 10);

  FakePlatform byLookup = withList(list, 0);
  EXPECT_EQ(findIn(byLookup, u"app").version, u"1.0");
  EXPECT_LT(byLookup.bytesRead, list.size() / 10);
}

TEST(ListReader, LongItemsAreReadWhole) {
  const std::string id(300'000, 'i');
  const std::string ver(200'000, 'v');
  FakePlatform platform = withList(id + "," + ver + "\r\n", 0);
  const ReadResult result = readAll(platform);
  ASSERT_EQ(result.pairs.size(), 1u);
  EXPECT_EQ(result.pairs[0].first, std::u16string(id.begin(), id.end()));
  EXPECT_EQ(result.pairs[0].second, std::u16string(ver.begin(), ver.end()));
}

}  // namespace
}  // namespace quibex
