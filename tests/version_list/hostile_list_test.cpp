// Lists that a broken download or a hostile network writes: long items, a version past the
// longest the lookup takes, control characters in the version. Each case is read through the
// whole check, in whole blocks and in pieces small enough to cut every long item over many
// blocks, where the reader gathers across blocks only what it must.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "expected_texts.h"
#include "fake_platform.h"
#include "version_list/report_listed_version.h"

namespace quibex {
namespace {

using expected::newVersionBox;
using expected::otherFailureBox;
using expected::ShownBox;
using fake::FakePlatform;

struct HostileCase {
  const char* name;
  std::string list;
  std::u16string appId;
  std::vector<ShownBox> boxes;
  bool deleted;
};

std::string sevens(std::size_t count) { return std::string(count, '7'); }

const HostileCase kHostileCases[] = {
    {"VersionOfTheLongestLength", "app," + sevens(1024) + "\r\n", u"app",
     {newVersionBox(std::u16string(1024, u'7'))}, true},
    {"VersionOneCodeUnitTooLong", "app," + sevens(1025) + "\r\n", u"app",
     {otherFailureBox(u"6")}, false},
    {"QuotedVersionTooLong", "app,\"" + sevens(1025) + "\"\r\n", u"app", {otherFailureBox(u"6")},
     false},
    {"VersionTooLongAtTheEndOfTheFile", "app," + sevens(300000), u"app", {otherFailureBox(u"6")},
     false},
    // Three bytes to a character: 1,024 characters are 3,072 bytes and still taken.
    {"LongestVersionInMultiByteCharacters", [] {
       std::string list = "app,";
       for (int i = 0; i < 1024; ++i) list += "\xE3\x81\x82";
       return list + "\r\n";
     }(),
     u"app", {newVersionBox(std::u16string(1024, u'あ'))}, true},
    {"BlanksAfterTheVersionAreNotPartOfIt", "app,2.0" + std::string(200000, ' ') + "\r\n",
     u"app", {newVersionBox(u"2.0")}, true},
    {"BlanksAfterTheIdentifierAreNotPartOfIt", "app" + std::string(200000, ' ') + ",2.0\r\n",
     u"app", {newVersionBox(u"2.0")}, true},
    {"LongVersionOfAnotherApplication", "other," + sevens(300000) + "\r\napp,2.0\r\n", u"app",
     {newVersionBox(u"2.0")}, true},
    {"LongQuotedVersionOfAnotherApplication",
     "other,\"" + sevens(300000) + "\r\n\"\r\napp,2.0\r\n", u"app", {newVersionBox(u"2.0")}, true},
    {"LongIdentifierThatBeginsWithTheApplication", "app" + sevens(300000) + ",1\r\napp,2.0\r\n",
     u"app", {newVersionBox(u"2.0")}, true},
    {"ListThatIsOneItem", std::string(300000, 'x'), u"app", {otherFailureBox(u"62")}, false},
    {"ListOfNulBytes", std::string(300000, '\0'), u"app", {otherFailureBox(u"62")}, false},
    {"UnterminatedQuotedIdentifier", "\"" + sevens(300000), u"app", {otherFailureBox(u"62")},
     false},
    // The version is compared as read, and shown with its control characters made visible.
    {"NulInTheVersion", std::string("app,2.0\0b\r\n", 11), u"app", {newVersionBox(u"2.0\uFFFDb")},
     true},
    {"LinesInAQuotedVersion", "app,\"2.0\r\nDL_Site:\r\nhttp://elsewhere.example/\"\r\n", u"app",
     {newVersionBox(u"2.0\uFFFD\uFFFDDL_Site:\uFFFD\uFFFDhttp://elsewhere.example/")}, true},
    {"ControlCharactersEqualToTheInstalledVersion", "app,1.0\t\x7F\r\n", u"app", {}, true},
};

class HostileList
    : public ::testing::TestWithParam<std::tuple<HostileCase, std::size_t>> {};

TEST_P(HostileList, EndsWithItsOutcome) {
  const auto& [c, pieceSize] = GetParam();
  FakePlatform platform;
  platform.pieceSize = pieceSize;
  platform.files[u"kez.csv"] = c.list;
  ReportListedVersion(platform, c.appId, u"1.0\t\x7F");
  EXPECT_EQ(platform.boxes, c.boxes);
  EXPECT_EQ(platform.deleted.size(), c.deleted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HostileList,
    ::testing::Combine(::testing::ValuesIn(kHostileCases),
                       ::testing::Values(std::size_t{0}, std::size_t{4093})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             (std::get<1>(info.param) == 0 ? "WholeBlocks" : "SmallPieces");
    });

}  // namespace
}  // namespace quibex
