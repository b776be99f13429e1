// The real quibex-list against a table of lists: the records it prints, its warnings and its
// exit status, for each trap of the item rules, a clean list, Shift-JIS and unreadable files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "checker_run.h"
#include "expected_texts.h"

namespace quibex::checker {
namespace {

namespace fs = std::filesystem;

// One row of the list table. The test builds the expected header from the last option, so options
// must be empty or end with the code page's name.
struct ListCase {
  const char* name;
  std::string list;
  std::vector<std::string> options;  // in front of the file's name
  std::string report;                // everything after the first line, which names the file
  int exitStatus;
};

// gtest finds this overload by argument lookup and uses it to print the parameter, so a failure
// names the case rather than dumping its list bytes.
void PrintTo(const ListCase& testCase, std::ostream* out) { *out << testCase.name; }

// Every line ends in CR LF, and the third identifier is quoted because it holds a comma, so no
// warning arises; the Commands cases also use it as a list that exists.
const std::string kClean = "Editor,3.2.1\r\nViewer,1.0\r\n\"Report, Pro\",2.0.0\r\n";
// 表 and ソ end in 0x5C in Shift-JIS, the backslash of ASCII.
const std::string kShiftJis = "\x95\x5C,1.0\r\n\x83\x5C\x83\x74\x83\x67,2\r\n";

// One character past the 1024 that version_too_long warns about; shownItem keeps 60 of them and
// adds an ellipsis inside the bracket.
const std::string kLongVersion(1025, '7');

// ListOutcomes runs each case twice, as text and as JSON rebuilt into text, so each report here
// must also come out of textFromJson. Each name becomes a test name, so names are unique and use
// only letters, digits and underscores.
const ListCase kListCases[] = {
    {"clean", kClean, {},
     "line 1: [Editor] [3.2.1]\n"
     "line 2: [Viewer] [1.0]\n"
     "line 3: [Report, Pro] [2.0.0]\n"
     "3 records, 0 warnings\n",
     0},
    {"three_items_shift_the_pairing", "a,1\r\nb,2,c\r\n3,d\r\n4\r\n", {},
     "line 1: [a] [1]\n"
     "line 2: [b] [2]\n"
     "line 2: [c] [3] (version on line 3)\n"
     "line 3: [d] [4] (version on line 4)\n"
     "kez.csv:2: warning: 3 items on this line, an odd number: each item after it is paired with"
     " the one after it, across the line ends\n"
     "4 records, 1 warning\n",
     1},
    {"text_after_the_closing_mark", "\"a\"x,1\r\n", {},
     "line 1: [a] [1]\n"
     "kez.csv:1: warning: the text after the closing quotation mark of [a] is dropped\n"
     "1 record, 1 warning\n",
     1},
    {"unterminated_quotation_mark", "a,\"1\r\nb,2\r\n", {},
     "line 1: [a] [1<CR><LF>b,2<CR><LF>]\n"
     "kez.csv:1: warning: the quotation mark in front of [1<CR><LF>b,2<CR><LF>] is never closed:"
     " the item runs to the end of the file\n"
     "1 record, 1 warning\n",
     1},
    {"repeated_identifier", "a,1\r\nb,2\r\na,3\r\n", {},
     "line 1: [a] [1]\n"
     "line 2: [b] [2]\n"
     "line 3: [a] [3]\n"
     "kez.csv:3: warning: [a] is listed again: quibex takes the record on line 1 and never reads"
     " this one\n"
     "3 records, 1 warning\n",
     1},
    {"empty_version", "a,\r\nb,2\r\n", {},
     "line 1: [a] []\n"
     "line 2: [b] [2]\n"
     "kez.csv:1: warning: the version of [a] is empty: quibex shows no box for it\n"
     "2 records, 1 warning\n",
     1},
    {"blanks_trimmed", " a , 1 \r\n", {},
     "line 1: [a] [1]\n"
     "kez.csv:1: warning: the blanks in front of [a] are skipped\n"
     "kez.csv:1: warning: the blanks at the end of [a] are dropped\n"
     "kez.csv:1: warning: the blanks in front of [1] are skipped\n"
     "kez.csv:1: warning: the blanks at the end of [1] are dropped\n"
     "1 record, 4 warnings\n",
     1},
    {"invalid_bytes", "a\xFF,1\r\n", {},
     "line 1: [a\uFFFD] [1]\n"
     "kez.csv:1: warning: [a\uFFFD] holds bytes that are not valid in UTF-8: each reads as U+FFFD"
     " and matches no App_ID or App_Ver\n"
     "1 record, 1 warning\n",
     1},
    {"line_ends_other_than_cr_lf", "a,1\nb,2\rc,3\r\nd,4\n\ne,5\n", {},
     "line 1: [a] [1]\n"
     "line 2: [b] [2]\n"
     "line 3: [c] [3]\n"
     "line 4: [d] [4]\n"
     "line 6: [e] [5]\n"
     "kez.csv:1: warning: this line ends with an LF alone instead of CR LF (as do 3 more lines"
     " after it)\n"
     "kez.csv:2: warning: this line ends with a CR alone instead of CR LF\n"
     "5 records, 2 warnings\n",
     1},
    {"last_record_without_version", "a,1\r\nb", {},
     "line 1: [a] [1]\n"
     "line 2: [b] (no version)\n"
     "kez.csv:2: warning: [b] has no version: the list ends where it is due, the read fails with"
     " 62 (input past end of file), and quibex shows the error box with code 62 for every"
     " application not listed before it\n"
     "2 records, 1 warning\n",
     1},
    {"version_too_long", "a," + kLongVersion + "\r\n", {},
     "line 1: [a] [" + kLongVersion.substr(0, 60) + "\u2026]\n"
     "kez.csv:1: warning: the version of [a] is longer than 1024 characters: quibex shows the"
     " error box with code 6 for it\n"
     "1 record, 1 warning\n",
     1},
    {"control_characters_shown", "a,1\x01\t\r\n", {},
     "line 1: [a] [1<U+0001><TAB>]\n"
     "1 record, 0 warnings\n",
     0},
    // The line and paragraph separators break a line as a line end does.
    {"line_and_paragraph_separators_shown", "a\xE2\x80\xA8" "b,1\xE2\x80\xA9\x7F\r\n", {},
     "line 1: [a<U+2028>b] [1<U+2029><U+007F>]\n"
     "1 record, 0 warnings\n",
     0},
    {"utf8_byte_order_mark", "\xEF\xBB\xBF" "a,1\r\nb,2\r\na,3\r\n", {"--code-page", "CP932"},
     "line 1: [\uFFFDｻｿa] [1]\n"
     "line 2: [b] [2]\n"
     "line 3: [a] [3]\n"
     "kez.csv:1: warning: the list starts with a UTF-8 byte-order mark (EF BB BF), which quibex"
     " reads as part of the first identifier: [\uFFFDｻｿa] on line 1 matches no App_ID, so for [a]"
     " quibex takes the record on line 3 instead, with [3]; save the list in CP932 (from a"
     " spreadsheet: \"CSV (comma delimited)\", not \"CSV UTF-8\")\n"
     "3 records, 1 warning\n",
     1},
    {"shift_jis_in_cp932", kShiftJis, {"--code-page", "CP932"},
     "line 1: [表] [1.0]\n"
     "line 2: [ソフト] [2]\n"
     "2 records, 0 warnings\n",
     0},
    // Read in UTF-8, the list is named as code page 932 instead of warned about byte by byte.
    {"shift_jis_in_utf8", kShiftJis, {},
     "line 1: [\uFFFD\\] [1.0]\n"
     "line 2: [\uFFFD\\\uFFFDt\uFFFDg] [2]\n"
     "kez.csv:1: warning: the list is saved in code page 932 (Shift-JIS), but is read here as"
     " UTF-8: [表] on line 1 reads as [\uFFFD\\] and matches no App_ID, nor does 1 more"
     " identifier: their users see no box; a Japanese Windows reads the list in code page 932:"
     " check it as quibex reads it there with --code-page CP932\n"
     "2 records, 1 warning\n",
     1},
};

// Has no state of its own; each test reads everything from its ListCase parameter.
class ListOutcomes : public ::testing::TestWithParam<ListCase> {};

// The records, warnings and exit status for the list; the file is left exactly as it was.
TEST_P(ListOutcomes, PrintTheRecordsAndWarnings) {
  // Each test writes its own kez.csv, and the last check reads it back to show the checker did not
  // touch it.
  const Folder folder;
  folder.write("kez.csv", GetParam().list);
  // The options go first and the file's name after them, following the usage line's order:
  // [--code-page CP] FILE.
  std::vector<std::string> arguments = GetParam().options;
  arguments.push_back("kez.csv");
  const CheckerRun run = runChecker(folder.path(), arguments);
  // Takes the last option as the code page the header names. For example, {"--code-page", "CP932"}
  // gives "CP932", and no options give "UTF-8".
  const std::string codePage = GetParam().options.empty() ? "UTF-8" : GetParam().options.back();
  EXPECT_EQ(run.output, "kez.csv, read in " + codePage + ":\n" + GetParam().report);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus);
  // Compared even for lists that carry warnings, such as the byte-order mark, because checking
  // only reports and never rewrites the file.
  EXPECT_EQ(folder.read("kez.csv"), GetParam().list);
}

// The text report's lines made again from the JSON document, by its schema: an item as the text
// shows it, each control character by its name, cut after 60 characters.
std::string shownItem(const std::string& item) {
  // Works on UTF-16 code units, so the cut falls after 60 units of the item itself: a character
  // beyond U+FFFF counts as two, and 60 CRs show as 60 "<CR>" with no ellipsis.
  const std::u16string text = decodeUtf8(item);
  std::u16string shown;
  const std::size_t kept = std::min<std::size_t>(text.size(), 60);
  for (std::size_t i = 0; i < kept; ++i) {
    const char16_t c = text[i];
    // Looked up before the general rule, so NUL shows as <NUL> rather than <U+0000>, and CR, LF
    // and TAB keep their short names.
    const std::map<char16_t, std::u16string> names = {
        {u'\r', u"<CR>"}, {u'\n', u"<LF>"}, {u'\t', u"<TAB>"}, {0, u"<NUL>"}};
    if (names.contains(c)) {
      shown += names.at(c);
    } else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
      char name[16];
      // The largest result, "<U+FFFF>", needs 9 bytes with its terminator, and c never passes
      // 0xFFFF, so 16 bytes always suffice.
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(c));
      shown += decodeUtf8(name);
    } else {
      shown.push_back(c);
    }
  }
  // The ellipsis appears only when units were dropped. The 1025-character version shows 60 sevens
  // and then "…]".
  return "[" + encodeUtf8(shown) + (text.size() > kept ? "\u2026]" : "]");
}

// Rebuilds the text report in the order the text prints it: header, records, warnings, any
// failure, counts, and any verdict. A missing member makes at() throw, which fails the test
// instead of passing silently.
std::string textFromJson(const nlohmann::json& report) {
  const std::string file = report.at("file");
  std::string text = file + ", read in " + report.at("codePage").get<std::string>() + ":\n";
  for (const nlohmann::json& record : report.at("records")) {
    text += "line " + std::to_string(record.at("line").get<int>()) + ": " +
            shownItem(record.at("identifier"));
    // A null version is a record whose version never came, and it prints "(no version)".
    // versionLine is not looked at for such a record.
    if (record.at("version").is_null()) {
      text += " (no version)\n";
      continue;
    }
    text += " " + shownItem(record.at("version"));
    if (record.contains("versionLine")) {
      text += " (version on line " + std::to_string(record.at("versionLine").get<int>()) + ")";
    }
    text += "\n";
  }
  for (const nlohmann::json& warning : report.at("warnings")) {
    text += file + ":" + std::to_string(warning.at("line").get<int>()) +
            ": warning: " + warning.at("text").get<std::string>() + "\n";
  }
  // The failure line comes before the counts. For a missing list, that gives the failure 53 line
  // and then "0 records, 0 warnings".
  if (report.contains("failure")) {
    const nlohmann::json& failure = report.at("failure");
    text += file + ": cannot be read: failure " + std::to_string(failure.at("number").get<int>()) +
            " (" + failure.at("name").get<std::string>() + ") in " +
            failure.at("operation").get<std::string>() + ", system error " +
            std::to_string(failure.at("systemCode").get<long>()) + "\n";
  }
  // The singular is used only for exactly one. For example, 1 record and 4 warnings print "1
  // record, 4 warnings".
  const std::size_t records = report.at("records").size();
  const std::size_t warnings = report.at("warnings").size();
  text += std::to_string(records) + (records == 1 ? " record, " : " records, ") +
          std::to_string(warnings) + (warnings == 1 ? " warning\n" : " warnings\n");
  // Each verdict line starts with "quibex", the App_ID and the App_Ver, so its lines match the
  // text run that named the same application.
  if (report.contains("verdict")) {
    const nlohmann::json& verdict = report.at("verdict");
    const std::string who = "quibex " + verdict.at("appId").get<std::string>() + " " +
                            verdict.at("appVer").get<std::string>() + ": ";
    // An empty box list prints a single "no box" line. Otherwise each box prints a header line
    // followed by its lines, indented by two spaces.
    if (verdict.at("boxes").empty()) text += who + "no box\n";
    for (const nlohmann::json& box : verdict.at("boxes")) {
      text += who + "box \"" + box.at("title").get<std::string>() + "\", " +
              box.at("icon").get<std::string>() + " icon:\n";
      for (const nlohmann::json& line : box.at("lines"))
        text += "  " + line.get<std::string>() + "\n";
    }
    // The list's fate is always the verdict's last line, after every box.
    text += who + (verdict.at("listDeleted").get<bool>() ? "the list is deleted\n"
                                                         : "the list is left in place\n");
  }
  return text;
}

// The JSON document, read with a JSON parser, tells what the text report tells, with the verdict
// for an application in the list and the same exit status.
TEST_P(ListOutcomes, TellTheSameInJson) {
  // One list serves both runs of both rounds; the list-checking cases show the checker leaves it
  // unchanged.
  const Folder folder;
  folder.write("kez.csv", GetParam().list);
  // The first round has no application, so no verdict. The second asks about [a] at 0.1, which
  // many lists hold and some, such as the clean list, do not, so both kinds of verdict are
  // rebuilt.
  for (const std::vector<std::string>& application :
       {std::vector<std::string>{}, std::vector<std::string>{"a", "0.1"}}) {
    std::vector<std::string> arguments = GetParam().options;
    arguments.push_back("kez.csv");
    arguments.insert(arguments.end(), application.begin(), application.end());
    const CheckerRun text = runChecker(folder.path(), arguments);
    // The format goes in front so the JSON run's remaining arguments stay exactly those of the
    // text run.
    arguments.insert(arguments.begin(), {"--format", "json"});
    const CheckerRun json = runChecker(folder.path(), arguments);
    // parse throws unless the whole output is one JSON document, so stray text on the output fails
    // the test.
    const nlohmann::json report = nlohmann::json::parse(json.output);
    EXPECT_EQ(textFromJson(report), text.output);
    EXPECT_EQ(json.exitStatus, text.exitStatus);
    EXPECT_EQ(json.errors, "");
    // The verdict member must appear exactly when an App_ID and an App_Ver were given.
    EXPECT_EQ(report.contains("verdict"), !application.empty());
  }
}

// The case names become the suffixes of the test names.
INSTANTIATE_TEST_SUITE_P(Lists, ListOutcomes, ::testing::ValuesIn(kListCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                           return std::string(info.param.name);
                         });

// A list that cannot be read is reported with its failure number and meaning, exit status 2.
TEST(UnreadableLists, AMissingFileIsFailure53) {
  // No kez.csv is written, so opening it fails with ENOENT, which shows as system error 2.
  const Folder folder;
  const CheckerRun run = runChecker(folder.path(), {"kez.csv"});
  EXPECT_EQ(run.output,
            "kez.csv, read in UTF-8:\n"
            "kez.csv: cannot be read: failure 53 (file not found) in opening the version list,"
            " system error 2\n"
            "0 records, 0 warnings\n");
  EXPECT_EQ(run.exitStatus, 2);
}

TEST(UnreadableLists, InJsonTheFailureHasItsNumberAndMeaning) {
  const Folder folder;
  // Uses the joined form --format=json and names an application, so a verdict must come even when
  // the list cannot be read.
  const CheckerRun run = runChecker(folder.path(), {"--format=json", "kez.csv", "app", "1.0"});
  const nlohmann::json report = nlohmann::json::parse(run.output);
  EXPECT_EQ(report.at("failure").at("number"), 53);
  EXPECT_EQ(report.at("failure").at("name"), "file not found");
  EXPECT_EQ(report.at("failure").at("meaning"), "the list, or the downloader");
  EXPECT_EQ(report.at("records"), nlohmann::json::array());
  // With the list unreadable, the single box is the information box and the list is kept.
  EXPECT_EQ(report.at("verdict").at("boxes").at(0).at("title"), "information");
  EXPECT_EQ(report.at("verdict").at("listDeleted"), false);
  // The text rebuilt from the JSON run must equal the text run with the same operands.
  EXPECT_EQ(textFromJson(report), runChecker(folder.path(), {"kez.csv", "app", "1.0"}).output);
  EXPECT_EQ(run.exitStatus, 2);
}

TEST(UnreadableLists, AFolderIsFailure75) {
  const Folder folder;
  // A folder standing at the list's name opens but cannot be read as a list, which gives a
  // different failure from a missing file.
  fs::create_directory(folder.path() / "kez.csv");
  const CheckerRun run = runChecker(folder.path(), {"kez.csv"});
  // Only the start of the failure line is pinned. The system error after it is left unchecked.
  EXPECT_NE(run.output.find("kez.csv: cannot be read: failure 75 (path/file access error)"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitStatus, 2);
}

// Another process holds the list under an exclusive lock, as a downloader that is still writing
// it does: quibex would show the cannot-reach box and keep the list.
TEST(UnreadableLists, AListHeldByAnotherProcessIsFailure70) {
  const Folder folder;
  folder.write("kez.csv", "app,2.0\r\n");
  // ready carries the child's lock result to the parent, and release holds the child until the
  // parent is done. O_CLOEXEC keeps any program started by exec from holding these pipe ends.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
  const pid_t holder = fork();
  // The child closes its copy of release's write end, so closing the parent's copy later ends its
  // read with end of file. It leaves with _exit so gtest's exit handlers and buffered output do
  // not run a second time.
  if (holder == 0) {
    close(release[1]);
    const int file = open((folder.path() / "kez.csv").c_str(), O_RDONLY);
    // Sends 'y' only if the exclusive flock was taken; the lock lasts until the child exits and
    // its descriptor closes.
    char byte = flock(file, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0) _exit(1);
    _exit(0);
  }
  char locked = 0;
  // Waiting for the byte ensures the lock is held before the checker starts. Without it the
  // checker could read the list first and the test would race.
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  const CheckerRun run = runChecker(folder.path(), {"kez.csv", "app", "1.0"});
  // Releases the child and reaps it only after the checker has finished, so the lock was held for
  // the whole run.
  close(release[1]);
  waitpid(holder, nullptr, 0);

  EXPECT_NE(run.output.find("kez.csv: cannot be read: failure 70 (permission denied)"),
            std::string::npos)
      << run.output;
  // The text verdict must show the cannot-reach box, must have been told, and must keep the list,
  // as the comment above the test says quibex would.
  const Verdict verdict = verdictOf(run.output);
  EXPECT_EQ(verdict.boxes, std::vector<expected::ShownBox>{expected::kCannotReachBox});
  EXPECT_TRUE(verdict.told);
  EXPECT_FALSE(verdict.deleted);
  EXPECT_EQ(run.exitStatus, 2);
}

// The verdict for one application names the box exactly; the list would be deleted, yet the
// checker leaves it alone.
TEST(Verdicts, ShiftJisIdentifierMatchesInCp932) {
  const Folder folder;
  folder.write("kez.csv", kShiftJis);
  const CheckerRun run =
      runChecker(folder.path(), {"--code-page", "CP932", "kez.csv", "表", "0.9"});
  const Verdict verdict = verdictOf(run.output);
  EXPECT_EQ(verdict.boxes, std::vector<expected::ShownBox>{expected::newVersionBox(u"1.0")});
  EXPECT_TRUE(verdict.deleted);
  EXPECT_EQ(run.exitStatus, 0);
  // The verdict says the list would be deleted, yet the file is compared byte for byte to show it
  // is still there.
  EXPECT_EQ(folder.read("kez.csv"), kShiftJis);
}

// The first identifier is what the first record of kShiftJis reads as in the given code page; it
// stays empty when the form is refused.
struct CodePageCase {
  const char* name;
  std::string given;
  std::optional<std::string> shown;  // the code page the report names; none: refused
  std::string first;                 // the first record's identifier as read in it
};

void PrintTo(const CodePageCase& testCase, std::ostream* out) { *out << testCase.name; }

// Each Windows code page is taken as Windows names it, by its number or as CP and its number,
// whatever iconv calls it; every other number is refused with the forms that are taken.
const CodePageCase kCodePageCases[] = {
    {"cp932", "CP932", "CP932", "表"},
    {"number_932", "932", "CP932", "表"},
    {"lowercase_cp932", "cp932", "CP932", "表"},
    {"number_1252", "1252", "CP1252", "\u2022\\"},
    {"number_28591_is_latin_1", "28591", "CP28591", "\u0095\\"},
    {"cp65001_is_utf_8", "CP65001", "CP65001", "\ufffd\\"},
    {"iconv_name", "SHIFT_JIS", "SHIFT_JIS", "表"},
    {"unknown_number", "99999", std::nullopt, ""},
    {"number_0", "0", std::nullopt, ""},
    {"beyond_65535", "65536", std::nullopt, ""},
    {"cp_alone", "CP", std::nullopt, ""},
    {"negative", "CP-932", std::nullopt, ""},
    {"unknown_name", "NO-SUCH-SET", std::nullopt, ""},
};

class CodePageForms : public ::testing::TestWithParam<CodePageCase> {};

// Every case reads the same bytes, so only the decoding changes the first identifier; the JSON
// header must name the code page in the form the checker settles on.
TEST_P(CodePageForms, AreTakenOrRefusedWithTheFormsTaken) {
  const CodePageCase& testCase = GetParam();
  const Folder folder;
  folder.write("kez.csv", kShiftJis);
  const CheckerRun run =
      runChecker(folder.path(), {"--format", "json", "--code-page", testCase.given, "kez.csv"});
  // A refused form writes nothing to the output and one error line that echoes the given text. The
  // test returns here because there is no JSON to parse.
  if (!testCase.shown) {
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "quibex-list: no code page is named " + testCase.given +
                              "; --code-page takes a Windows code page by its number or as CP "
                              "and its number, such as 932 or CP932\n");
    return;
  }
  // On a non-const document, operator[] yields null for a missing member, so an absent codePage
  // fails the comparison rather than throwing.
  const nlohmann::json document = nlohmann::json::parse(run.output);
  EXPECT_EQ(document["codePage"], *testCase.shown);
  EXPECT_EQ(document["records"][0]["identifier"], testCase.first);
  EXPECT_EQ(run.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Values, CodePageForms, ::testing::ValuesIn(kCodePageCases),
                         [](const ::testing::TestParamInfo<CodePageCase>& info) {
                           return std::string(info.param.name);
                         });

// The two flags say whether the usage line begins the standard output and the error output
// respectively.
struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  bool usageOnOutput;
  bool usageOnErrors;
};

void PrintTo(const CommandCase& testCase, std::ostream* out) { *out << testCase.name; }

class Commands : public ::testing::TestWithParam<CommandCase> {};

// kClean is written so that operands naming kez.csv find a real file; only bad option combinations
// can cause the refusal.
TEST_P(Commands, HelpOrUsage) {
  const Folder folder;
  folder.write("kez.csv", kClean);
  const CheckerRun run = runChecker(folder.path(), GetParam().arguments);
  const std::string usage = "usage: quibex-list [--code-page CP] FILE [App_ID App_Ver]\n";
  // starts_with pins only the usage line, so help can add text after it and errors can follow it.
  EXPECT_EQ(run.output.starts_with(usage), GetParam().usageOnOutput) << run.output;
  EXPECT_EQ(run.errors.starts_with(usage), GetParam().usageOnErrors) << run.errors;
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus);
}

// Help alone prints usage on the output with status 0, and --version prints neither usage. An
// unknown code page is refused with its own message and no usage. Every other case ends with
// status 2 and usage on the errors.
INSTANTIATE_TEST_SUITE_P(
    Lines, Commands,
    ::testing::Values(CommandCase{"help", {"--help"}, 0, true, false},
                      CommandCase{"nothing", {}, 2, false, true},
                      CommandCase{"two_operands", {"kez.csv", "app"}, 2, false, true},
                      CommandCase{"four_operands", {"kez.csv", "a", "1", "x"}, 2, false, true},
                      CommandCase{"unknown_option", {"--cp", "932", "kez.csv"}, 2, false, true},
                      CommandCase{"code_page_without_value", {"kez.csv", "--code-page"}, 2,
                                  false, true},
                      CommandCase{"unknown_code_page", {"--code-page", "NO-SUCH-SET", "kez.csv"},
                                  2, false, false},
                      CommandCase{"unknown_format", {"--format", "xml", "kez.csv"}, 2, false, true},
                      CommandCase{"changes_with_one_list", {"--changes", "kez.csv"}, 2, false,
                                  true},
                      CommandCase{"changes_with_an_application",
                                  {"--changes", "kez.csv", "kez.csv", "app", "1.0"}, 2, false,
                                  true},
                      CommandCase{"changes_and_fetch", {"--changes", "--fetch", "a", "b"}, 2,
                                  false, true},
                      CommandCase{"public_key_with_a_file", {"--public-key", "p.pem", "kez.csv"},
                                  2, false, true},
                      CommandCase{"public_key_with_set",
                                  {"--set", "kez.csv", "a", "1", "--public-key", "p.pem"}, 2,
                                  false, true},
                      CommandCase{"expiry_warning_with_a_file",
                                  {"--expiry-warning", "3", "kez.csv"}, 2, false, true},
                      CommandCase{"expiry_warning_with_sign",
                                  {"--sign", "kez.csv", "--key", "k.pem", "--expiry-warning=3"},
                                  2, false, true},
                      CommandCase{"expiry_warning_negative",
                                  {"--fetch", "--expiry-warning", "-1"}, 2, false, true},
                      CommandCase{"expiry_warning_not_a_number",
                                  {"--verify", "kez.csv", "--public-key", "p.pem",
                                   "--expiry-warning", "two"},
                                  2, false, true},
                      CommandCase{"expiry_warning_without_days", {"--fetch", "--expiry-warning"},
                                  2, false, true},
                      CommandCase{"version", {"--version"}, 0, false, false},
                      CommandCase{"version_with_a_file", {"--version", "kez.csv"}, 2, false,
                                  true},
                      CommandCase{"passphrase_without_signing",
                                  {"--passphrase-env", "KEY_PASSPHRASE", "kez.csv"}, 2, false,
                                  true},
                      CommandCase{"passphrase_variable_without_name",
                                  {"--sign", "kez.csv", "--key", "key.pem", "--passphrase-env="},
                                  2, false, true},
                      CommandCase{"passphrase_variable_missing",
                                  {"--sign", "kez.csv", "--key", "key.pem", "--passphrase-env"},
                                  2, false, true}),
    [](const ::testing::TestParamInfo<CommandCase>& info) {
      // Gives the name that gtest appends to the test.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace quibex::checker
