// Starting the downloader: its command line, show state and folder, and the report when it is
// missing.
#include "wine_harness.h"

namespace quibex::wine {
namespace {

TEST_F(WineTest, DownloaderStartedMinimizedInTheSameFolder) {
  provideDownloader();
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  const std::map<std::string, std::string> record = downloaderRecord();
  EXPECT_EQ(record.at("commandline"), "NAPLOX.exe kez.csv");
  EXPECT_EQ(decodeUtf8(record.at("cwd")), windowsPath(folder_));
  EXPECT_EQ(record.at("showwindow"), "1");
  EXPECT_EQ(record.at("show"), "2");  // SW_SHOWMINIMIZED
  // With no list the program waits on, without a box.
  const auto [most, exitCode] = probe.watch(6s);
  EXPECT_EQ(most, 0);
  EXPECT_FALSE(exitCode);
  probe.kill();
}

// The existence test fails once the working folder is gone. No handler catches that: the report
// is shown, no further tick comes while it is open (a tick would fail again and stack a second
// report), and the program ends after OK with the failure number.
TEST_F(WineTest, FailingExistenceTestIsReportedOnce) {
  provideDownloader();
  workFolder_ = file("work");
  std::filesystem::create_directory(workFolder_);
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  downloaderRecord();
  std::filesystem::remove(workFolder_);
  const Outcome shown = probe.waitBox();
  ASSERT_TRUE(shown.box);
  EXPECT_EQ(encodeUtf8(shown.box->title), "quibex");
  // The system's own error code behind 53 may be either "file" or "path not found".
  EXPECT_TRUE(encodeUtf8(shown.box->text).starts_with(
      "failure 53 (file not found) in looking for the version list, system error "))
      << encodeUtf8(shown.box->text);
  const auto [most, exitCode] = probe.watch(12s);
  EXPECT_EQ(most, 1);
  EXPECT_FALSE(exitCode);
  probe.pressOk();
  EXPECT_EQ(probe.waitExit().exitCode, 53);
}

// A start failure is caught by no handler: the platform's report, then the end with the failure
// number as the exit status. The current folder is searched for the downloader, so what stands
// there under its name decides the failure.
struct StartFailureCase {
  const char* name;
  enum { Nothing, NotAProgram } inTheFolder;
  int number;
  const char* report;
};

void PrintTo(const StartFailureCase& testCase, std::ostream* out) { *out << testCase.name; }

const StartFailureCase kStartFailureCases[] = {
    {"missing", StartFailureCase::Nothing, 53,
     "failure 53 (file not found) in starting NAPLOX.exe kez.csv, system error 2"},
    {"not_a_program", StartFailureCase::NotAProgram, 75,
     "failure 75 (path/file access error) in starting NAPLOX.exe kez.csv, system error 193"},
};

class DownloaderStartFailure : public WineTest,
                               public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(DownloaderStartFailure, IsReportedAndEndsTheProgram) {
  if (GetParam().inTheFolder == StartFailureCase::NotAProgram) {
    writeFile(file("NAPLOX.exe"), "not a program\r\n");
  }
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  expectBoxThenEnd(probe, "quibex", decodeUtf8(GetParam().report), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Downloader, DownloaderStartFailure,
                         ::testing::ValuesIn(kStartFailureCases),
                         [](const ::testing::TestParamInfo<StartFailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quibex::wine
