// The real program, end to end, with real ticks.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_harness.h"

namespace quibex::e2e {
namespace {

// One start whose arguments alone decide the outcome: the test's name suffix, the program's
// arguments and the one box it must draw.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  Box box;
};

class EndsAtStart : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(EndsAtStart, ShowsTheBoxWithoutStartingTheDownloader) {
  Scratch scratch;
  EXPECT_EQ(runToEnd(scratch, GetParam().arguments), std::vector<Box>{GetParam().box});
  EXPECT_EQ(scratch.downloaderRecord(), std::nullopt);
}

// Each case's name becomes the test name's suffix. "HELP" drawing the invalid-arguments box shows
// that help words are matched with their case.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndsAtStart,
    ::testing::Values(ArgumentCase{"Help", {"help"}, usageBox()},
                      ArgumentCase{"QuestionMark", {"?"}, usageBox()},
                      ArgumentCase{"NoArguments", {}, invalidArgumentsBox()},
                      ArgumentCase{"OneWord", {"app"}, invalidArgumentsBox()},
                      ArgumentCase{"HelpInOtherCase", {"HELP"}, invalidArgumentsBox()}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the line for "app" counts, so "other,9.9" is passed over and 2.0 is reported. The record is
// compared against the canonical path of work/.
TEST(EndToEnd, ReportsANewVersionAndDeletesTheList) {
  Scratch scratch;
  scratch.offerList("other,9.9\r\napp,2.0\r\n");
  EXPECT_EQ(runToEnd(scratch, {"app", "1.0"}), std::vector<Box>{newVersionBox(u"2.0")});
  EXPECT_EQ(scratch.read("kez.csv"), std::nullopt);
  EXPECT_EQ(scratch.downloaderRecord(),
            "cwd=" + std::filesystem::canonical(scratch.work()).string() + "\narg=kez.csv\n");
}

TEST(EndToEnd, SameVersionEndsSilentlyAndDeletesTheList) {
  Scratch scratch;
  scratch.offerList("app,1.0\r\n");
  EXPECT_EQ(runToEnd(scratch, {"app", "1.0"}), std::vector<Box>{});
  EXPECT_EQ(scratch.read("kez.csv"), std::nullopt);
}

// The downloader still holds the list under its lock at the first tick.
TEST(EndToEnd, ALockedListCannotBeReachedAndStays) {
  Scratch scratch;
  const std::string list = "app,2.0\r\n";
  // A 30000 ms hold outlasts the program's first tick, so it finds the list locked and leaves it
  // as it was.
  scratch.offerList(list, {{"QUIBEX_STANDIN_HOLD_MS", "30000"}});
  EXPECT_EQ(runToEnd(scratch, {"app", "1.0"}), std::vector<Box>{cannotReachBox()});
  EXPECT_EQ(scratch.read("kez.csv"), list);
}

TEST(EndToEnd, ATruncatedRecordIsAnOtherFailureAndTheListStays) {
  Scratch scratch;
  // The list ends in "app" with no comma or line end, so that record is cut short. The program
  // reports failure 62 and keeps the file.
  const std::string list = "other,1.0\r\napp";
  scratch.offerList(list);
  EXPECT_EQ(runToEnd(scratch, {"app", "1.0"}), std::vector<Box>{otherFailureBox(u"62")});
  EXPECT_EQ(scratch.read("kez.csv"), list);
}

TEST(EndToEnd, AListWrittenBetweenTwoTicksIsFoundAtTheNext) {
  Scratch scratch;
  QuibexRun run(scratch, {"app", "1.0"});
  // No list was offered, so the first tick found none. The list written now can only be seen at a
  // later tick.
  ASSERT_TRUE(run.waitForTicks(1));
  scratch.write("kez.csv", "app,3.1\r\n");
  ASSERT_TRUE(run.waitForExit());
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(run.boxes(), std::vector<Box>{newVersionBox(u"3.1")});
}

TEST(EndToEnd, ADirectoryNamedLikeTheListIsNoList) {
  Scratch scratch;
  std::filesystem::create_directory(scratch.work() / "kez.csv");
  QuibexRun run(scratch, {"app", "1.0"});
  // Two ticks pass while a directory stands under the list's name. The program must still run and
  // have drawn nothing, so the directory counts as no list, not a failure.
  ASSERT_TRUE(run.waitForTicks(2));
  EXPECT_TRUE(run.running());
  EXPECT_EQ(run.standardOutput(), "");

  std::filesystem::remove(scratch.work() / "kez.csv");
  scratch.write("kez.csv", "app,2.0\r\n");
  ASSERT_TRUE(run.waitForExit());
  EXPECT_EQ(run.boxes(), std::vector<Box>{newVersionBox(u"2.0")});
}

TEST(EndToEnd, AMissingDownloaderIsReportedAndEndsWithItsNumber) {
  Scratch scratch;
  // PATH points at an empty folder, so starting the downloader fails. Failure 53 becomes the exit
  // status, the report goes to standard error, and no box is drawn.
  QuibexRun run(scratch, {"app", "1.0"}, /*downloaderOnPath=*/false);
  ASSERT_TRUE(run.waitForExit());
  EXPECT_EQ(run.exitStatus(), 53);
  EXPECT_EQ(run.standardError(),
            "quibex: failure 53 (file not found) in starting NAPLOX.exe, system error 2\n");
  EXPECT_EQ(run.boxes(), std::vector<Box>{});
}

}  // namespace
}  // namespace quibex::e2e
