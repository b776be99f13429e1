#include "version_list/plain_records.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quibex {
namespace {

struct PassCase {
  const char* name;
  std::string block;
  std::u16string appId;
  // Where the pass hands over to the item rules: the bytes before this offset are passed over.
  std::size_t stop;
};

class PlainRecords : public ::testing::TestWithParam<PassCase> {};

TEST_P(PlainRecords, StopsWhereTheItemRulesAreNeeded) {
  const PassCase& c = GetParam();
  EXPECT_EQ(plainRecordsOfOthers(c.block, c.appId), c.stop);
}

const PassCase kPassCases[] = {
    {"Empty", "", u"app", 0},
    {"OthersToTheEnd", "a,1\r\nb,2\r\n", u"app", 10},
    {"LoneLineEnds", "a,1\nb,2\rc,3\r\n", u"app", 13},
    {"AtTheApplication", "a,1\r\napp,2\r\n", u"app", 5},
    {"ApplicationFirst", "app,2\r\n", u"app", 0},
    {"IdentifierOnlyCaseDiffers", "App,2\r\napp,3\r\n", u"app", 7},
    {"LongerIdentifier", "apps,2\r\n", u"app", 8},
    {"LeadingBlank", "a,1\r\n b,2\r\n", u"app", 5},
    {"QuotedIdentifier", "a,1\r\n\"b\",2\r\n", u"app", 5},
    {"QuotedVersion", "a,1\r\nb,\"2\"\r\n", u"app", 5},
    {"BlankBeforeComma", "a,1\r\nb ,2\r\n", u"app", 5},
    {"BlankAfterComma", "a,1\r\nb, 2\r\n", u"app", 5},
    {"EmptyVersion", "a,1\r\nb,\r\n", u"app", 5},
    {"ThirdItem", "a,1\r\nb,2,3\r\n", u"app", 5},
    {"EmptyLine", "a,1\r\n\r\nb,2\r\n", u"app", 5},
    {"NonAsciiIdentifier", "a,1\r\n\xE3\x81\x82,2\r\n", u"app", 5},
    {"NonAsciiVersionPasses", "a,\xE3\x81\x82\r\n", u"app", 7},
    {"IdentifierCutByBlockEnd", "a,1\r\nbcd", u"app", 5},
    {"VersionCutByBlockEnd", "a,1\r\nb,2", u"app", 5},
    {"CrAtBlockEndMayStartCrLf", "a,1\r\nb,2\r", u"app", 5},
    {"LineEndRightAfterIdentifier", "a,1\r\nb\r\nc,2\r\n", u"app", 5},
    {"IdentifierOverEightBytes", "application-17,1.2.3\r\napplication-1,9\r\n", u"application-1",
     22},
};

INSTANTIATE_TEST_SUITE_P(Blocks, PlainRecords, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole pass takes, beside plain records, each record that the item rules read alone.
class RecordsOfOthers : public ::testing::TestWithParam<PassCase> {};

TEST_P(RecordsOfOthers, StopsWhereTheItemRulesAreNeeded) {
  const PassCase& c = GetParam();
  EXPECT_EQ(recordsOfOthers(c.block, c.appId), c.stop);
}

const PassCase kWholePassCases[] = {
    {"Empty", "", u"app", 0},
    {"PlainOnly", "a,1\r\nb,2\r\n", u"app", 10},
    {"QuotedBoth", "a,1\r\n\"b, c\", \"2\"\r\nd,3\r\n", u"app", 23},
    {"QuotedIdentifier", "\"b\",2\r\n", u"app", 7},
    {"QuotedVersion", "b,\"2\"\n", u"app", 6},
    {"QuotedVersionHoldsLineEnd", "b,\"2\r\n3\"\r\nc,4\r\n", u"app", 15},
    {"QuotedIdentifierHoldsLineEnd", "\"b\r\nc\",2\r\n", u"app", 10},
    {"TextAfterClosingMarks", "\"b\"x y,\"2\" z\r\n", u"app", 14},
    {"BlanksAroundItems", "  b  ,  2  \r\n", u"app", 13},
    {"EmptyLinesBefore", "a,1\r\n\r\n \r\nb,2\r\n", u"app", 15},
    {"EmptyVersion", "b,\r\nc,3\r\n", u"app", 9},
    {"BlankVersion", "b,  \r\nc,3\r\n", u"app", 11},
    {"EmptyIdentifier", ",1\r\nc,3\r\n", u"app", 9},
    {"QuotedApplication", "a,1\r\n\"app\",2\r\n", u"app", 5},
    {"QuotedApplicationWithBlanksKept", "\" app\",2\r\n", u"app", 10},
    {"ApplicationWithTrailingBlanks", "a,1\r\napp  ,2\r\n", u"app", 5},
    {"EmptyApplication", "a,1\r\n,2\r\n", u"", 5},
    {"QuotedNonAsciiIdentifier", "a,1\r\n\"\xC3\xA4\",2\r\n", u"app", 5},
    {"QuotedNonAsciiVersionPasses", "\"b\",\"\xC3\xA4\"\r\n", u"app", 10},
    {"IdentifierEndsTheLine", "a,1\r\n\"b\"\r\n2\r\n", u"app", 5},
    {"ThirdItemAfterQuoted", "a,1\r\n\"b\",\"2\",3\r\n", u"app", 5},
    {"UnclosedQuotedIdentifier", "a,1\r\n\"b,2\r\n", u"app", 5},
    {"UnclosedQuotedVersion", "a,1\r\nb,\"2\r\n", u"app", 5},
    {"QuotedRecordCutAfterIdentifier", "a,1\r\n\"b\", ", u"app", 5},
    {"QuotedRecordCutAfterMark", "a,1\r\n\"b\",\"2\"", u"app", 5},
    {"CrAtBlockEndAfterQuoted", "a,1\r\n\"b\",\"2\"\r", u"app", 5},
    {"OnlyEmptyLines", "\r\n\r\n", u"app", 0},
};

INSTANTIATE_TEST_SUITE_P(Blocks, RecordsOfOthers, ::testing::ValuesIn(kWholePassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A block cut anywhere: records of other applications laid end to end, each of which the pass
// takes, and after them the application's record. The first record's length moves every later
// one across the 64-byte steps in which the breaks are found.
struct Record {
  std::string bytes;
  // A lone CR at the block's end may be the first half of a CR LF, so the record is not whole.
  bool endsOnCr() const { return bytes.back() == '\r'; }
};

const std::vector<Record> kOthers = {
    {"App000123,4.5.67\r\n"},
    {"a,1\n"},
    {"a b,1\r\n"},                     // a blank within the identifier
    {"x!y,2.0\r"},                      // a break within the identifier, and a lone CR
    {"id,1 2\r\n"},                    // a blank within the version
    {"v,\xC3\xA4\xC3\xB6\r\n"},        // a version beyond ASCII
    {"identifier-longer-than-the-sixty-four-bytes-of-one-step-of-the-scan,1\r\n"},
    {"w,version-longer-than-the-sixty-four-bytes-of-one-step-of-the-scan-too\n"},
    {"App,1\r\n"},                     // the application's identifier but for its case
};

const std::vector<Record> kQuotedOthers = {
    {"\"Suite 15, Pro\", \"1.2\"\r\n"},
    {"\"line\r\nend\",2\n"},
    {" pad ,\"3\" tail\r"},
};

void expectStopsAtEveryCut(std::size_t (*pass)(std::string_view, std::u16string_view),
                           const std::vector<Record>& records) {
  for (std::size_t lead = 0; lead < 64; ++lead) {
    std::vector<Record> laid = {{std::string(lead + 1, 'p') + ",0\r\n"}};
    for (int round = 0; round < 3; ++round) laid.insert(laid.end(), records.begin(), records.end());
    std::string block;
    // Where each record of another application ends, and whether a cut there leaves it whole.
    std::vector<std::pair<std::size_t, bool>> ends;
    for (const Record& record : laid) {
      block += record.bytes;
      ends.push_back({block.size(), !record.endsOnCr()});
    }
    const std::size_t application = block.size();
    block += "app,9\r\n" + laid.front().bytes;
    for (std::size_t cut = 0; cut <= block.size(); ++cut) {
      std::size_t expected = 0;
      for (const auto& [end, wholeAtCut] : ends) {
        if (end < cut || (end == cut && wholeAtCut)) expected = end;
      }
      SCOPED_TRACE(::testing::Message() << "lead " << lead << ", cut " << cut);
      ASSERT_EQ(pass(std::string_view(block).substr(0, cut), u"app"), expected);
    }
    ASSERT_EQ(pass(block, u"app"), application);
  }
}

TEST(PlainRecords, StopAtEveryCutOfTheBlock) {
  expectStopsAtEveryCut(plainRecordsOfOthers, kOthers);
}

TEST(RecordsOfOthers, StopAtEveryCutOfTheBlock) {
  std::vector<Record> mixed;
  for (std::size_t i = 0; i < kOthers.size(); ++i) {
    mixed.push_back(kOthers[i]);
    mixed.push_back(kQuotedOthers[i % kQuotedOthers.size()]);
  }
  expectStopsAtEveryCut(recordsOfOthers, mixed);
}

}  // namespace
}  // namespace quibex
