// The Windows program among things it must not trust: a list entry that is no file on a disk, a
// listed version that tries to take over the new-version box, and a DLL planted beside the
// program and in its current folder.
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "wine_harness.h"

namespace quibex::wine {
namespace {

using namespace std::string_literals;
using quibex::expected::kDownloadPage;
using quibex::expected::newVersionText;
using quibex::expected::otherFailureText;

// An entry named like the list that leads to a device or a pipe is no disk file: the program
// reads none of it, reports 75, and leaves the entry where it is. Wine passes these through to
// the Linux file system, where they are a symbolic link to a device and a named pipe.
struct DeviceCase {
  const char* name;
  const char* device;  // nullptr: a named pipe
};

void PrintTo(const DeviceCase& testCase, std::ostream* out) { *out << testCase.name; }

const DeviceCase kDeviceCases[] = {
    // Endless zero bytes: read as a list, it would never come to an end.
    {"link_to_zero_device", "/dev/zero"},
    // At its end at once: read as a list, it would be an empty list, and deleted.
    {"link_to_null_device", "/dev/null"},
    {"named_pipe", nullptr},
};

class NotADiskFile : public WineTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(NotADiskFile, IsFailure75AndStays) {
  const std::filesystem::path list = file("kez.csv");
  if (GetParam().device != nullptr) {
    std::filesystem::create_symlink(GetParam().device, list);
  } else {
    ASSERT_EQ(mkfifo(list.c_str(), 0644), 0);
  }
  provideDownloader();
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  expectBoxThenEnd(probe, "error", otherFailureText(u"75"));
  const std::filesystem::file_status kept = std::filesystem::symlink_status(list);
  if (GetParam().device != nullptr) {
    EXPECT_EQ(kept.type(), std::filesystem::file_type::symlink);
    EXPECT_EQ(std::filesystem::read_symlink(list), GetParam().device);
  } else {
    EXPECT_EQ(kept.type(), std::filesystem::file_type::fifo);
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, NotADiskFile, ::testing::ValuesIn(kDeviceCases),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) {
                           return std::string(info.param.name);
                         });

// A listed version may hold any byte but the item's end: a NUL, which the system takes for the
// end of the box's text, or, quoted, whole lines of its own. Whatever it holds, it stays on the
// box's first line, and the box ends with the program's own download page.
struct VersionCase {
  const char* name;
  std::string list;
  // Texts of the version that must be seen on the version's line.
  std::vector<std::u16string> seen;
};

void PrintTo(const VersionCase& testCase, std::ostream* out) { *out << testCase.name; }

const VersionCase kVersionCases[] = {
    {"nul_byte", "APP1,2.0\0 see below\r\n"s, {u"2.0", u" see below"}},
    {"quoted_line_ends",
     "APP1,\"2.0\r\nDL_Site:\r\nhttp://elsewhere.example/\"\r\n",
     {u"2.0", u"DL_Site:", u"http://elsewhere.example/"}},
};

bool isControlCharacter(char16_t c) {
  return c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029;
}

class VersionInTheBox : public WineTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionInTheBox, StaysOnItsLineAndTheBoxEndsWithTheDownloadPage) {
  provideDownloader(GetParam().list);
  BoxProbe& probe = startQuibex(u"APP1 1.0");
  const Outcome shown = probe.waitBox();
  ASSERT_TRUE(shown.box) << "no box; exit code " << shown.exitCode.value_or(-1);
  EXPECT_EQ(encodeUtf8(shown.box->title), "information");
  const std::u16string& text = shown.box->text;

  const std::u16string ending = u"\r\nDL_Site:\r\n" + kDownloadPage;
  ASSERT_TRUE(text.ends_with(ending)) << encodeUtf8(text);
  const std::u16string versionLine = text.substr(0, text.size() - ending.size());
  // The version's line as it is for an empty version: the texts on either side of it.
  const std::u16string emptyVersionText = newVersionText(u"");
  const std::u16string emptyLine =
      emptyVersionText.substr(0, emptyVersionText.size() - ending.size());
  const std::size_t versionStart = emptyLine.find(u'(') + 1;
  EXPECT_TRUE(versionLine.starts_with(emptyLine.substr(0, versionStart)))
      << encodeUtf8(versionLine);
  EXPECT_TRUE(versionLine.ends_with(emptyLine.substr(versionStart))) << encodeUtf8(versionLine);
  EXPECT_TRUE(std::none_of(versionLine.begin(), versionLine.end(), isControlCharacter))
      << encodeUtf8(versionLine);
  for (const std::u16string& part : GetParam().seen) {
    EXPECT_NE(versionLine.find(part), std::u16string::npos) << encodeUtf8(part) << " not in "
                                                            << encodeUtf8(versionLine);
  }
  probe.pressOk();
  EXPECT_EQ(probe.waitExit().exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(file("kez.csv")));
}

INSTANTIATE_TEST_SUITE_P(Lists, VersionInTheBox, ::testing::ValuesIn(kVersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           return std::string(info.param.name);
                         });

// The Windows build puts the planted DLL, named like the theme library, and a program that loads
// it the plain way in planted/ beside the box probe.
std::filesystem::path plantedFolder() { return programs().boxProbe.parent_path() / "planted"; }

// Wine prefers its own built-in DLLs to one found on the search path; told to prefer the one it
// finds, as Windows does, it loads a planted DLL as Windows would.
const char kPreferFoundThemeLibrary[] = "mscoree,mshtml=;uxtheme=n,b";

// Whether Wine's loader trace in the probe's log tells of Common Controls 6 loaded from the
// side-by-side store; of the programs started here only quibex.exe asks for it, in its manifest.
bool loadedCommonControls6(const std::string& log) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Loaded ") != line.npos && line.find("comctl32.dll") != line.npos &&
        line.find("microsoft.windows.common-controls") != line.npos &&
        line.find("_6.0.") != line.npos) {
      return true;
    }
  }
  return false;
}

// A copy of quibex.exe in a folder that also holds the planted DLL, started there: the planted
// DLL is beside the program and in its current folder at once. The system loads the theme
// library by name as soon as the program makes a window; the program's own, hidden, comes first.
// With the search limited, the themed controls of Common Controls 6 must still be had.
TEST_F(WineTest, PlantedDllIsPassedOverAndCommonControls6StillLoads) {
  std::filesystem::copy_file(plantedFolder() / "uxtheme.dll", file("uxtheme.dll"));
  std::filesystem::copy_file(plantedFolder() / "plain_dll_loader.exe",
                             file("plain_dll_loader.exe"));
  std::filesystem::copy_file(programs().quibex, file("quibex.exe"));
  variables_["WINEDLLOVERRIDES"] = kPreferFoundThemeLibrary;
  variables_["WINEDEBUG"] = "+loaddll";
  const std::filesystem::path marker = file("planted_dll_loaded");

  // The plant is live: a program that does not limit its search loads it.
  startCommandLine(u"\"" + windowsPath(file("plain_dll_loader.exe")) + u"\" uxtheme.dll");
  ASSERT_TRUE(probe().waitExit().exitCode);
  ASSERT_TRUE(std::filesystem::exists(marker)) << "Wine did not load the planted DLL at all";
  std::filesystem::remove(marker);

  BoxProbe& probe = startCommandLine(u"\"" + windowsPath(file("quibex.exe")) + u"\" help");
  expectBoxThenEnd(probe, "help", quibex::expected::kUsageText);
  EXPECT_FALSE(std::filesystem::exists(marker)) << "quibex.exe loaded the planted DLL";
  EXPECT_TRUE(loadedCommonControls6(readFile(file("probe.log")).value_or("")))
      << "no Common Controls 6 in the loader trace, " << file("probe.log");
}

}  // namespace
}  // namespace quibex::wine
