// The signed programs of the package under Wine: quibex.exe still shows its usage box,
// quibex-list.exe reads a Shift-JIS list in the ANSI code page of a Japanese Windows, and
// NAPLOX.exe refuses a command line without the list's name.
#include "wine_harness.h"

namespace quibex::wine {
namespace {

const std::filesystem::path kSigned = QUIBEX_SIGNED_PROGRAMS;

TEST_F(WineTest, SignedQuibexShowsItsUsage) {
  ASSERT_TRUE(std::filesystem::exists(kSigned / "quibex.exe")) << "no signed package";
  BoxProbe& probe = startCommandLine(u"\"" + windowsPath(kSigned / "quibex.exe") + u"\" help");
  expectBoxThenEnd(probe, "help", quibex::expected::kUsageText);
}

TEST_F(WineTest, SignedDownloaderRefusesAMissingListName) {
  ASSERT_TRUE(std::filesystem::exists(kSigned / "NAPLOX.exe")) << "no signed package";
  BoxProbe& probe = startCommandLine(u"\"" + windowsPath(kSigned / "NAPLOX.exe") + u"\"");
  const Outcome ended = probe.waitExit();
  EXPECT_FALSE(ended.box);
  EXPECT_EQ(ended.exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(file("kez.csv")));
}

// A console program runs under the loader directly, in the Wine session's prefix, with its
// output in a file; redirected, the checker writes UTF-8 with CR LF.
TEST_F(WineTest, SignedCheckerReadsShiftJisInTheAnsiCodePage) {
  ASSERT_TRUE(std::filesystem::exists(kSigned / "quibex-list.exe")) << "no signed package";
  // 表 and ソ end in 0x5C in Shift-JIS, the backslash of ASCII.
  writeFile(file("kez.csv"), "\x95\x5C,1.0\r\n\x83\x5C\x83\x74\x83\x67,2\r\n");

  // Run by the session's own script, which knows the environment Wine runs in.
  const std::filesystem::path out = file("checker.out");
  ChildStart run;
  run.command = {QUIBEX_WINE_SESSION_SCRIPT, "run", session().string(),
                 (kSigned / "quibex-list.exe").string(), "kez.csv",
                 "\xE8\xA1\xA8",  // 表 in UTF-8, as the arguments arrive
                 "0.9"};
  run.environment = environmentWith({});
  run.folder = folder_;
  run.output = Stream::file(out);
  ChildProcess checker(run);
  ASSERT_TRUE(checker.waitForExit(kBoxBound)) << "the checker did not end";
  EXPECT_EQ(checker.exitStatus(), 0);
  const std::string newVersion = encodeUtf8(quibex::expected::newVersionText(u"1.0"));
  std::string box;
  for (std::size_t start = 0;;) {
    const std::size_t end = newVersion.find("\r\n", start);
    box += "  " + newVersion.substr(start, end - start) + "\r\n";
    if (end == std::string::npos) break;
    start = end + 2;
  }
  EXPECT_EQ(readFile(out),
            "kez.csv, read in code page 932:\r\n"
            "line 1: [\xE8\xA1\xA8] [1.0]\r\n"
            "line 2: [\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88] [2]\r\n"
            "2 records, 0 warnings\r\n"
            "quibex \xE8\xA1\xA8 0.9: box \"information\", information icon:\r\n" +
                box + "quibex \xE8\xA1\xA8 0.9: the list is deleted\r\n");
}

}  // namespace
}  // namespace quibex::wine
