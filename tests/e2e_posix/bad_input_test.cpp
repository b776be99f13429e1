// Bad input end to end: lists and command lines that the downloader or the caller may get wrong,
// run on the real binary. Each case has the one outcome it must end with, and on every path where
// the list is not deleted its bytes must be the same afterwards as before.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace quibex::e2e {
namespace {

using namespace std::string_literals;

constexpr std::size_t kMegabyte = 1024 * 1024;

// Records for other applications, "other<n>,9.9" each with n counting up in seven digits, until
// the list holds at least this many bytes. Built in place: the list is large, and the test may
// run under the sanitizers.
std::string listWithoutTheApplication(std::size_t bytes) {
  char record[] = "other0000000,9.9\r\n";
  const std::size_t recordSize = sizeof record - 1;
  std::string list((bytes + recordSize - 1) / recordSize * recordSize, '\0');
  for (std::size_t at = 0; at < list.size(); at += recordSize) {
    for (char* digit = record + 11; ++*digit > '9'; --digit) *digit = '0';
    list.replace(at, recordSize, record, recordSize);
  }
  return list;
}

// Long texts are cut short, so that a failure names the case without flooding the log.
std::string shortened(const std::string& text) {
  return text.size() <= 160 ? text : text.substr(0, 160) + "... (" + std::to_string(text.size()) +
                                         " bytes)";
}

std::string describe(const std::vector<Box>& boxes) {
  std::ostringstream out;
  out << boxes.size() << " box(es)";
  for (const Box& box : boxes) {
    out << "\n  [" << encodeUtf8(box.title)
        << (box.style == BoxStyle::Critical ? ", critical] " : "] ")
        << shortened(encodeUtf8(box.text));
  }
  return out.str();
}

struct BadListCase {
  const char* name;
  std::function<std::string()> list;
  std::vector<Box> boxes;
  // Where the list's unchanged bytes must be afterwards; nullptr: the list is deleted.
  const char* keptAs = nullptr;
  std::vector<std::string> arguments = {"app", "1.0"};
  std::map<std::string, std::string> environment = {};
};

void PrintTo(const BadListCase& badCase, std::ostream* out) { *out << badCase.name; }

class BadList : public ::testing::TestWithParam<BadListCase> {};

// The list is in place before the program starts, as one left over from an earlier run, so the
// first tick finds it.
TEST_P(BadList, EndsWithItsOutcomeAndKeepsTheListWhereItMust) {
  const BadListCase& badCase = GetParam();
  Scratch scratch;
  for (const auto& [name, value] : badCase.environment) scratch.environment[name] = value;
  const std::string list = badCase.list();
  scratch.write("kez.csv", list);

  const std::vector<Box> boxes = runToEnd(scratch, badCase.arguments);
  EXPECT_TRUE(boxes == badCase.boxes)
      << "drawn: " << describe(boxes) << "\nexpected: " << describe(badCase.boxes);

  if (badCase.keptAs == nullptr) {
    EXPECT_EQ(scratch.read("kez.csv"), std::nullopt) << "the list was not deleted";
    return;
  }
  const std::optional<std::string> kept = scratch.read(badCase.keptAs);
  ASSERT_TRUE(kept.has_value()) << "the list is gone from " << badCase.keptAs;
  EXPECT_TRUE(*kept == list) << "the list changed: " << shortened(*kept);
  if (std::string(badCase.keptAs) != "kez.csv") {
    EXPECT_EQ(scratch.read("kez.csv"), std::nullopt);
  }
}

const std::map<std::string, std::string> kListVanishes = {
    {"LD_PRELOAD", QUIBEX_BAD_INPUT_PRELOAD}, {"QUIBEX_PRELOAD_VANISH", "1"}};
const std::map<std::string, std::string> kReadFails = {
    {"LD_PRELOAD", QUIBEX_BAD_INPUT_PRELOAD}, {"QUIBEX_PRELOAD_READ_FAILS", "1"}};
const std::map<std::string, std::string> kCloseFails = {
    {"LD_PRELOAD", QUIBEX_BAD_INPUT_PRELOAD}, {"QUIBEX_PRELOAD_CLOSE_FAILS", "1"}};
const std::map<std::string, std::string> kListUndeletable = {
    {"LD_PRELOAD", QUIBEX_BAD_INPUT_PRELOAD}, {"QUIBEX_PRELOAD_UNDELETABLE", "1"}};

const std::string kLongIdentifier(39996, 'a');  // with " 1.0": a command line of 40,000

INSTANTIATE_TEST_SUITE_P(
    Cases, BadList,
    ::testing::Values(
        BadListCase{"ZeroBytes", [] { return ""s; }, {}},
        BadListCase{"OnlyCrLf", [] { return "\r\n"s; }, {}},
        BadListCase{"NoFinalLineEnd", [] { return "other,1.0\r\napp,2.0"s; },
                    {newVersionBox(u"2.0")}},
        BadListCase{"LoneCrAndLoneLf", [] { return "other,1.0\rx,y\napp,2.0\r\n"s; },
                    {newVersionBox(u"2.0")}},
        BadListCase{"HundredMegabytesWithoutTheIdentifier",
                    [] { return listWithoutTheApplication(100 * kMegabyte); }, {}},
        // The application's version is taken up to 1,024 code units; a longer one is refused
        // as a read failure, whatever the list holds behind it.
        BadListCase{"VersionOfTheLongestLength",
                    [] { return "app," + std::string(1024, '7') + "\r\n"; },
                    {newVersionBox(std::u16string(1024, u'7'))}},
        BadListCase{"VersionOneCodeUnitTooLong",
                    [] { return "app," + std::string(1025, '7') + "\r\n"; },
                    {otherFailureBox(u"6")},
                    "kez.csv"},
        BadListCase{"TenMegabyteVersionOnOneLine",
                    [] { return "app," + std::string(10 * kMegabyte, '7'); },
                    {otherFailureBox(u"6")},
                    "kez.csv"},
        BadListCase{"TenMegabytesOfTrailingBlanksAfterTheVersion",
                    [] { return "app,2.0" + std::string(10 * kMegabyte, ' ') + "\r\n"; },
                    {newVersionBox(u"2.0")}},
        // What cannot be the application's is passed over, however long.
        BadListCase{"TenMegabyteVersionOfAnotherApplication",
                    [] { return "other," + std::string(10 * kMegabyte, '7') + "\r\napp,2.0\r\n"; },
                    {newVersionBox(u"2.0")}},
        BadListCase{"TenMegabyteIdentifier",
                    [] { return std::string(10 * kMegabyte, 'a') + ",1\r\napp,2.0\r\n"; },
                    {newVersionBox(u"2.0")}},
        BadListCase{"TenMegabyteLineWithoutAVersion",
                    [] { return std::string(10 * kMegabyte, 'x'); },
                    {otherFailureBox(u"62")},
                    "kez.csv"},
        BadListCase{"TenMegabytesOfNulBytes",
                    [] { return std::string(10 * kMegabyte, '\0'); },
                    {otherFailureBox(u"62")},
                    "kez.csv"},
        // Control characters in the version are shown as U+FFFD: the version stays on its line
        // and the box ends with the real download page.
        BadListCase{"NulBytes", [] { return "ot\0her,1\0\r\napp,2.0\0b\r\n"s; },
                    {newVersionBox(u"2.0\uFFFDb")}},
        BadListCase{"QuotedVersionWithLinesOfItsOwn",
                    [] { return "app,\"2.0\r\nDL_Site:\r\nhttp://elsewhere.example/\"\r\n"s; },
                    {newVersionBox(u"2.0\uFFFD\uFFFDDL_Site:\uFFFD\uFFFDhttp://elsewhere.example/")}},
        BadListCase{"LineAndParagraphSeparatorsInTheVersion",
                    [] { return "app,2.0\xE2\x80\xA8x\xE2\x80\xA9y\r\n"s; },
                    {newVersionBox(u"2.0\uFFFDx\uFFFDy")}},
        BadListCase{"ControlCharacterVersionSameAsInstalled",
                    [] { return "app,2.0\tb\r\n"s; },
                    {},
                    nullptr,
                    {"app", "2.0\tb"}},
        BadListCase{"UnterminatedQuotationMarkInTheIdentifier",
                    [] { return "other,1.0\r\n\"app,2.0\r\n"s; },
                    {otherFailureBox(u"62")},
                    "kez.csv"},
        BadListCase{"UnterminatedQuotationMarkInTheVersion",
                    [] { return "app,\"2.0\r\nother,1.0\r\n"s; },
                    {newVersionBox(u"2.0\uFFFD\uFFFDother,1.0\uFFFD\uFFFD")}},
        BadListCase{"InvalidBytesForTheCodePage",
                    [] { return "\xff\xfe,\x80\r\napp,2.0\xc3\r\n"s; },
                    {newVersionBox(u"2.0\uFFFD")}},
        BadListCase{"OutsideTheBmp",
                    [] { return "app\U0001F600,2.0\U0001D11E\r\n"s; },
                    {newVersionBox(u"2.0\U0001D11E")},
                    nullptr,
                    {"app\U0001F600", "1.0"}},
        BadListCase{"OutsideTheBmpSameVersion",
                    [] { return "app\U0001F600,2.0\U0001D11E\r\n"s; },
                    {},
                    nullptr,
                    {"app\U0001F600", "2.0\U0001D11E"}},
        BadListCase{"CommandLineOf40000Characters",
                    [] { return "other,1.0\r\n" + kLongIdentifier + ",2.0\r\n"; },
                    {newVersionBox(u"2.0")},
                    nullptr,
                    {kLongIdentifier, "1.0"}},
        BadListCase{"ListVanishesBeforeTheOpen",
                    [] { return "app,2.0\r\n"s; },
                    {cannotReachBox()},
                    "vanished.csv",
                    {"app", "1.0"},
                    kListVanishes},
        BadListCase{"ReadFailsWithAnIoError",
                    [] { return "app,2.0\r\n"s; },
                    {otherFailureBox(u"57")},
                    "kez.csv",
                    {"app", "1.0"},
                    kReadFails},
        BadListCase{"CloseFailsWithAnIoError",
                    [] { return "app,2.0\r\n"s; },
                    {otherFailureBox(u"57")},
                    "kez.csv",
                    {"app", "1.0"},
                    kCloseFails},
        BadListCase{"ListCannotBeDeleted",
                    [] { return "app,2.0\r\n"s; },
                    {newVersionBox(u"2.0")},
                    "kez.csv",
                    {"app", "1.0"},
                    kListUndeletable}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const BadArgumentsCase& badCase, std::ostream* out) { *out << badCase.name; }

class BadArguments : public ::testing::TestWithParam<BadArgumentsCase> {};

// None of these is a help word or two fields, so each is refused before the downloader starts.
TEST_P(BadArguments, AreInvalidAndStartNoDownloader) {
  Scratch scratch;
  EXPECT_EQ(runToEnd(scratch, GetParam().arguments), std::vector<Box>{invalidArgumentsBox()});
  EXPECT_EQ(scratch.downloaderRecord(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    ::testing::Values(BadArgumentsCase{"HelpWithATrailingBlank", {"help "}},
                      BadArgumentsCase{"HWithATrailingBlank", {"h "}},
                      BadArgumentsCase{"QuestionMarkWithATrailingBlank", {"? "}},
                      BadArgumentsCase{"HelpThenAnEmptyArgument", {"help", ""}},
                      BadArgumentsCase{"HelpWithALeadingBlank", {" help"}},
                      BadArgumentsCase{"HelpCapitalised", {"Help"}},
                      BadArgumentsCase{"CapitalH", {"H"}},
                      BadArgumentsCase{"DashH", {"-h"}},
                      BadArgumentsCase{"DashDashHelp", {"--help"}},
                      BadArgumentsCase{"DashQuestionMark", {"-?"}},
                      BadArgumentsCase{"SlashQuestionMark", {"/?"}},
                      BadArgumentsCase{"OneFieldOf40000Characters", {std::string(40000, 'a')}},
                      BadArgumentsCase{"BlanksOf40000Characters", {std::string(40000, ' ')}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quibex::e2e
