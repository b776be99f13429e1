#include "version_list/plain_records.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace quibex
