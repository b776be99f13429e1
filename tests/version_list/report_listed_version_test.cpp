/*
 * Runs ReportListedVersion against a fake platform that holds the list "kez.csv", then checks the
 * boxes shown, the files deleted and the order of effects. The first table covers lists that are
 * read through: in its cases a box naming the listed version appears when the application's first
 * record holds a non-empty version that differs as text from the running one, and the list is
 * deleted every time. The second table injects failures at open, read or close, or truncates the
 * record, and expects one box, no deletion and no open file while the box is up. The standalone
 * tests fix the delete-then-box order, show that a failed deletion changes nothing visible, and
 * check that negative failure numbers keep their sign.
 */
#include "version_list/report_listed_version.h"

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "fake_platform.h"

namespace quibex {
namespace {

using expected::kCannotReachBox;
using expected::newVersionBox;
using expected::otherFailureBox;
using expected::ShownBox;
using fake::FakePlatform;

struct ReportCase {
  const char* name;
  std::string list;
  std::u16string appId;
  // The running version is compared as text, so "1.0" against a listed "1.00" still counts as a
  // difference.
  std::u16string appVer;
  // Boxes in the order shown; an empty vector means no box at all.
  std::vector<ShownBox> boxes;
};

class ReportTable : public ::testing::TestWithParam<ReportCase> {};

// Every list that is read through deletes the list, whether a box is shown or not.
TEST_P(ReportTable, ShowsTheOutcomeAndDeletesTheList) {
  const ReportCase& c = GetParam();
  FakePlatform platform;
  platform.files[u"kez.csv"] = c.list;
  // The identifier is matched exactly, with no case folding or trimming, as the CaseMatters and
  // NoTrimmingOfTheArgument cases expect.
  ReportListedVersion(platform, c.appId, c.appVer);
  EXPECT_EQ(platform.boxes, c.boxes);
  EXPECT_EQ(platform.deleted, std::vector<std::u16string>{u"kez.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTable,
    ::testing::Values(
        ReportCase{"NewerVersion", "other,3\r\napp,2.0\r\n", u"app", u"1.0", {newVersionBox(u"2.0")}},
        ReportCase{"OlderVersionIsReportedToo", "app,0.9\r\n", u"app", u"1.0", {newVersionBox(u"0.9")}},
        ReportCase{"DifferentSpellingIsReported", "app,1.00\r\n", u"app", u"1.0", {newVersionBox(u"1.00")}},
        ReportCase{"SameVersion", "app,1.0\r\n", u"app", u"1.0", {}},
        ReportCase{"EmptyListedVersion", "app,\r\n", u"app", u"1.0", {}},
        ReportCase{"NotInList", "other,2.0\r\n", u"app", u"1.0", {}},
        ReportCase{"EmptyList", "", u"app", u"1.0", {}},
        ReportCase{"FirstRecordCounts", "app,2.0\r\napp,3.0\r\n", u"app", u"1.0", {newVersionBox(u"2.0")}},
        ReportCase{"FirstRecordSameVersion", "app,1.0\r\napp,3.0\r\n", u"app", u"1.0", {}},
        ReportCase{"CaseMatters", "APP,2.0\r\n", u"app", u"1.0", {}},
        ReportCase{"NoTrimmingOfTheArgument", "app,2.0\r\n", u"app ", u"1.0", {}},
        // The records behind the match are never read, so a broken tail does not matter.
        ReportCase{"BrokenTailAfterMatch", "app,2.0\r\nbroken", u"app", u"1.0", {newVersionBox(u"2.0")}},
        ReportCase{"JapaneseIdentifier", "\xE3\x82\xA2\xE3\x83\x97\xE3\x83\xAA,2\r\n", u"アプリ", u"1", {newVersionBox(u"2")}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  // Changes the fake before the call, either to make one operation fail or to replace the list
  // with a truncated one.
  std::function<void(FakePlatform&)> arrange;
  ShownBox box;
};

class ReportFailureTable : public ::testing::TestWithParam<FailureCase> {};

// A failed read shows one box, keeps the list and has closed it before the box appears.
TEST_P(ReportFailureTable, ShowsOneBoxAndKeepsTheList) {
  const FailureCase& c = GetParam();
  FakePlatform platform;
  platform.files[u"kez.csv"] = "app,2.0\r\n";
  c.arrange(platform);
  // Starts true, so the check below also fails if the box callback never runs.
  bool openWhileBoxShown = true;
  // Runs while the box is shown and records whether a file is still open at that moment.
  platform.whileBoxOpen = [&] { openWhileBoxShown = platform.fileOpen(); };
  ReportListedVersion(platform, u"app", u"1.0");
  EXPECT_EQ(platform.boxes, std::vector<ShownBox>{c.box});
  EXPECT_TRUE(platform.deleted.empty());
  EXPECT_FALSE(openWhileBoxShown);
}

// A missing file or one held without sharing gives the cannot-reach box; every other failure shows
// its number, and a record cut after its identifier or comma shows the number the reader raises
// for that case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFailureTable,
    ::testing::Values(
        FailureCase{"Vanished", [](FakePlatform& p) { p.files.clear(); p.files[u"other"] = ""; }, kCannotReachBox},
        FailureCase{"NotFoundAtOpen", [](FakePlatform& p) { p.openFailures[u"kez.csv"] = FailureNumber::FileNotFound; }, kCannotReachBox},
        FailureCase{"HeldWithoutSharing", [](FakePlatform& p) { p.openFailures[u"kez.csv"] = FailureNumber::PermissionDenied; }, kCannotReachBox},
        FailureCase{"OtherOpenFailure", [](FakePlatform& p) { p.openFailures[u"kez.csv"] = FailureNumber::PathFileAccessError; }, otherFailureBox(u"75")},
        FailureCase{"ReadFailure", [](FakePlatform& p) { p.readFailure = {0, FailureNumber::DeviceIoError}; }, otherFailureBox(u"57")},
        FailureCase{"ReadFailureInsideTheRecord", [](FakePlatform& p) { p.readFailure = {5, FailureNumber::DeviceIoError}; }, otherFailureBox(u"57")},
        FailureCase{"CloseFailure", [](FakePlatform& p) { p.closeFailure = FailureNumber::DeviceIoError; }, otherFailureBox(u"57")},
        FailureCase{"TruncatedRecord", [](FakePlatform& p) { p.files[u"kez.csv"] = "other,1\r\napp"; }, otherFailureBox(u"62")},
        FailureCase{"TruncatedAfterComma", [](FakePlatform& p) { p.files[u"kez.csv"] = "other,1\r\napp,"; }, otherFailureBox(u"62")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportListedVersion, AFailedDeletionChangesNothing) {
  FakePlatform platform;
  platform.files[u"kez.csv"] = "app,2.0\r\n";
  // The deletion failure is absorbed: the box still appears and the file stays in place.
  platform.deleteFailure = FailureNumber::PermissionDenied;
  ReportListedVersion(platform, u"app", u"1.0");
  EXPECT_EQ(platform.boxes, std::vector<ShownBox>{newVersionBox(u"2.0")});
  EXPECT_TRUE(platform.files.contains(u"kez.csv"));
}

// The list is deleted before the box is shown, so it is gone while the user reads the box.
TEST(ReportListedVersion, DeletesBeforeShowingTheBox) {
  FakePlatform platform;
  platform.files[u"kez.csv"] = "app,2.0\r\n";
  ReportListedVersion(platform, u"app", u"1.0");
  // effects() lists the side effects in the order they happened.
  EXPECT_EQ(platform.effects(), (std::vector<std::string>{"delete", "box"}));
}

TEST(ReportListedVersion, NegativeFailureNumbersKeepTheirSign) {
  FakePlatform platform;
  platform.files[u"kez.csv"] = "app,2.0\r\n";
  // Its first field places the failure, 0 at the very first read, while the cast lets a number
  // outside the named values through.
  platform.readFailure = {0, static_cast<FailureNumber>(-5)};
  ReportListedVersion(platform, u"app", u"1.0");
  // -5 is formatted with its minus sign.
  EXPECT_EQ(platform.boxes, std::vector<ShownBox>{otherFailureBox(u"-5")});
}

}  // namespace
}  // namespace quibex
