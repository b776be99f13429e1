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
  EXPECT_EQ(utf16(record.at("cwd")), windowsPath(folder_));
  EXPECT_EQ(record.at("showwindow"), "1");
  EXPECT_EQ(record.at("show"), "2");  // SW_SHOWMINIMIZED
  // With no list the program waits on, without a box.
  const auto [most, exitCode] = probe.watch(6s);
  EXPECT_EQ(most, 0);
  EXPECT_FALSE(exitCode);
  probe.kill();
}

// The start failure is caught by no handler: the platform's report, then the end with the
// failure number as the exit status.
TEST_F(WineTest, MissingDownloaderIsReportedAndEndsTheProgram) {
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  const Outcome shown = probe.waitBox();
  ASSERT_TRUE(shown.box);
  EXPECT_EQ(utf8(shown.box->title), "quibex");
  EXPECT_EQ(utf8(shown.box->text),
            "failure 53 (file not found) in starting NAPLOX.exe kez.csv, system error 2");
  EXPECT_EQ(shown.box->buttons, std::vector<std::u16string>{u"OK"});
  EXPECT_EQ(shown.box->icon, "hand");
  probe.pressOk();
  EXPECT_EQ(probe.waitExit().exitCode, 53);
}

}  // namespace
}  // namespace quibex::wine
