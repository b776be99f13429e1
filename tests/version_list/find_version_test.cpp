#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "fake_platform.h"
#include "version_list/list_reader.h"

namespace quibex {
namespace {

// A code page that does not keep ASCII: the backslash stands for the yen sign, as in Shift_JIS
// the way glibc has it. Everything else decodes as the fake's UTF-8 does.
class YenPlatform : public testing::FakePlatform {
 public:
  std::u16string decodeCodePage(std::string_view bytes) override {
    std::u16string text = FakePlatform::decodeCodePage(bytes);
    for (char16_t& unit : text) {
      if (unit == u'\\') unit = u'\u00A5';
    }
    return text;
  }
};

struct FindCase {
  const char* name;
  std::string list;
  std::u16string appId;
  std::optional<std::u16string> version;  // the version found, or none when the list ends first
  std::optional<int> failureNumber;
};

struct FindResult {
  std::optional<std::u16string> version;
  std::optional<int> failureNumber;
};

FindResult findIn(testing::FakePlatform& platform, const std::u16string& appId) {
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

// The lookup passes plain records of other applications over without decoding them; every case
// is read in large blocks, in blocks of a few bytes and a byte at a time, so that records are
// also cut by block boundaries and taken by the item rules.
class FindVersionTable : public ::testing::TestWithParam<std::tuple<FindCase, std::size_t>> {};

TEST_P(FindVersionTable, FindsTheFirstRecordOfTheApplication) {
  const auto& [c, chunk] = GetParam();
  testing::FakePlatform platform;
  platform.files[u"kez.csv"] = c.list;
  platform.readChunk = chunk;
  const FindResult result = findIn(platform, c.appId);
  EXPECT_EQ(result.version, c.version);
  EXPECT_EQ(result.failureNumber, c.failureNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindVersionTable,
    ::testing::Combine(
        ::testing::Values(
            FindCase{"InTheMiddle", "App1,1.0\r\nApp2,2.0\r\nApp3,3.0\r\n", u"App2", u"2.0", {}},
            FindCase{"FirstRecordCounts", "B,0\r\nA,1\r\nB,2\r\nA,3\r\n", u"A", u"1", {}},
            FindCase{"NotInTheList", "App1,1.0\r\nApp2,2.0\r\n", u"App", {}, {}},
            FindCase{"EmptyList", "", u"App", {}, {}},
            FindCase{"PrefixIsNoMatch", "App10,1\r\nApp,2\r\n", u"App", u"2", {}},
            FindCase{"CaseDiffers", "app,1\r\nAPP,2\r\n", u"App", {}, {}},
            FindCase{"BlankBeforeCommaDropped", "x,0\r\nApp ,1\r\n", u"App", u"1", {}},
            FindCase{"QuotedAfterPlain", "x,0\r\n\"my, app\",2\r\n", u"my, app", u"2", {}},
            FindCase{"QuotedVersionOfOther", "x,\"0, 1\"\r\nApp,2\r\n", u"App", u"2", {}},
            FindCase{"ThreeItemsShiftPairing", "x,0,App\r\n1,y\r\n", u"App", u"1", {}},
            FindCase{"LoneCrAndLf", "a,1\nb,2\rApp,3", u"App", u"3", {}},
            FindCase{"BlankLinesBetween", "a,1\r\n\r\n   \r\nApp,2\r\n", u"App", u"2", {}},
            FindCase{"EmptyVersion", "a,1\r\nApp,\r\nApp,2\r\n", u"App", u"", {}},
            FindCase{"NonAsciiIdentifier", "\xC3\xA4pp,1\r\n\xC3\xA4pp2,2\r\n", u"\u00E4pp2", u"2", {}},
            FindCase{"NonAsciiApplicationAmongAscii", "aepp,1\r\n\xC3\xA4pp,2\r\n", u"\u00E4pp", u"2", {}},
            FindCase{"EndsAfterOtherIdentifier", "a,1\r\nb", u"App", {}, 62},
            FindCase{"EndsAfterItsIdentifier", "a,1\r\nApp,", u"App", {}, 62}),
        ::testing::Values(std::size_t{1} << 20, std::size_t{5}, std::size_t{1})),
    [](const auto& info) {
      const std::size_t chunk = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) +
             (chunk == 1 ? "_ByteByByte" : chunk == 5 ? "_SmallBlocks" : "_Blocks");
    });

// Only a code page that keeps ASCII lets identifiers be compared byte for byte; under one that
// does not, each identifier is decoded first and compared as text.
TEST(FindVersion, ComparesDecodedIdentifiersWhereTheCodePageChangesAscii) {
  const std::string list = "x,0\r\nC:\\App,1\r\n";
  testing::FakePlatform keepsAscii;
  keepsAscii.files[u"kez.csv"] = list;
  EXPECT_EQ(findIn(keepsAscii, u"C:\\App").version, u"1");
  EXPECT_EQ(findIn(keepsAscii, u"C:\u00A5App").version, std::nullopt);

  YenPlatform yen;
  yen.files[u"kez.csv"] = list;
  EXPECT_EQ(findIn(yen, u"C:\\App").version, std::nullopt);
  EXPECT_EQ(findIn(yen, u"C:\u00A5App").version, u"1");
}

TEST(FindVersion, ReadsOneBlockWhenTheFirstRecordIsTheApplication) {
  testing::FakePlatform platform;
  std::string list = "app,1.0\r\n";
  while (list.size() < 1'000'000) list += "other,9.9\r\n";
  platform.files[u"kez.csv"] = list;
  EXPECT_EQ(findIn(platform, u"app").version, u"1.0");
  EXPECT_LT(platform.bytesRead, list.size() / 10);
}

}  // namespace
}  // namespace quibex
