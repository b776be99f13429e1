// The command line as Windows hands it over: help words, invalid arguments and the cut into
// App_ID and App_Ver, with exact command lines started through CreateProcessW.
#include "wine_harness.h"

namespace quibex::wine {
namespace {

using quibex::expected::newVersionText;

struct StartCase {
  const char* name;
  std::u16string afterProgram;  // everything after the quoted program path
  bool help;                    // the usage box, else the invalid-arguments box
};

void PrintTo(const StartCase& testCase, std::ostream* out) { *out << testCase.name; }

const StartCase kStartCases[] = {
    {"help", u" help", true},
    {"h", u" h", true},
    {"question_mark", u" ?", true},
    {"blanks_after_the_name_are_removed", u"   help", true},
    {"tab_after_the_name_is_removed", u"\thelp", true},
    {"capital_help_is_one_field", u" Help", false},
    {"trailing_blank_is_kept", u" help ", false},
    {"leading_dash_is_one_field", u" -h", false},
    {"slash_question_mark_is_one_field", u" /?", false},
    {"empty", u"", false},
    {"blanks_only", u"     ", false},
    {"one_field", u" APP1", false},
    {"tab_is_no_delimiter", u" APP1\t1.0", false},
    {"full_width_blank_is_no_delimiter", u" APP1\u30001.0", false},
};

class StartBoxes : public WineTest, public ::testing::WithParamInterface<StartCase> {};

// Each case shows exactly one box, with one OK button; the program ends after OK and starts no
// downloader.
TEST_P(StartBoxes, ShowTheBoxAndEndAfterOk) {
  provideDownloader();
  BoxProbe& probe = startCommandLine(quotedQuibex() + GetParam().afterProgram);
  if (GetParam().help) {
    expectBoxThenEnd(probe, "help", quibex::expected::kUsageText);
  } else {
    expectBoxThenEnd(probe, "critical", quibex::expected::kInvalidArgumentsText);
  }
  EXPECT_FALSE(std::filesystem::exists(file("downloader.record")));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, StartBoxes, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                           return std::string(info.param.name);
                         });

// A program path with a blank in it, quoted as Windows quotes it, is still only the program's
// name.
TEST_F(WineTest, QuotedProgramPathWithBlankIsTheName) {
  const std::filesystem::path copy = file("program folder") / "quibex.exe";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(programs().quibex, copy);
  BoxProbe& probe = startCommandLine(u"\"" + windowsPath(copy) + u"\" help");
  expectBoxThenEnd(probe, "help", quibex::expected::kUsageText);
}

// An unquoted program path ends at the first blank.
TEST_F(WineTest, UnquotedProgramPathEndsAtTheBlank) {
  BoxProbe& probe = startCommandLine(windowsPath(programs().quibex) + u" h");
  expectBoxThenEnd(probe, "help", quibex::expected::kUsageText);
}

// Blanks around and between the fields change nothing, and a third field is ignored: the list's
// version is compared with the second field exactly.
TEST_F(WineTest, BlanksAroundFieldsAndAThirdFieldChangeNothing) {
  provideDownloader("APP1,2.0\r\n");
  BoxProbe& probe = startQuibex(u"  APP1    1.0   extra  ");
  expectBoxThenEnd(probe, "information", newVersionText(u"2.0"));
}

}  // namespace
}  // namespace quibex::wine
