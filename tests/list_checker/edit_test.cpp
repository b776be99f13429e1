// The real quibex-list --set and --remove on a table of lists: the bytes written, every refusal
// with the list unchanged, the report in text and JSON, and the written list read back by the
// checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checker_run.h"
#include "platform/posix/text_encoding.h"

namespace quibex::checker {
namespace {

// The same text in code page 932.
std::string cp932(const std::string& utf8) {
  // Goes through the decoded text of LocaleEncoding, so the cases can be written in UTF-8 source
  // yet give the checker code page 932 bytes.
  LocaleEncoding from("UTF-8");
  LocaleEncoding to("CP932");
  return to.encode(from.decode(utf8));
}

// Names the code page by its name; set_in_932 names it by its number instead.
const std::vector<std::string> kCp932 = {"--code-page", "CP932"};

// Mixes full-width and half-width katakana, a full-width digit and a quoted identifier holding a
// comma and a blank, so each edit must carry all of them through CP932 unchanged.
const std::string kJapanese =
    "表示,第２版\r\n"
    "ソフト,1.0\r\n"
    "ｿﾌﾄ,ﾊﾞｰｼﾞｮﾝ2\r\n"
    "\"エディタ, プロ\",3.2.1\r\n";

// One edit and its outcome: the list before, if any; the options placed ahead of the edit words;
// the list's bytes afterwards; and the report's first line. exitStatus is 0 or 1 in this table,
// and 1 comes with the cases whose written list keeps repeated records, lone line ends or an empty
// version.
struct EditCase {
  const char* name;
  std::optional<std::string> list;  // none: there is no list yet
  std::vector<std::string> options;
  std::string appId;
  std::optional<std::string> version;  // none: --remove
  std::string written;                 // the list afterwards
  std::string done;                    // the report's first line, after "kez.csv: "
  int exitStatus;

  // Builds the options, then --set or --remove depending on whether a version is given, then the
  // list and the identifier, and for --set the version. For set_in_cp932 that gives --code-page
  // CP932 --set kez.csv ソフト 2.0.
  std::vector<std::string> arguments() const {
    std::vector<std::string> words = options;
    words.insert(words.end(), {version ? "--set" : "--remove", "kez.csv", appId});
    if (version) words.push_back(*version);
    return words;
  }
};

// Lets gtest print a failing case by its name.
void PrintTo(const EditCase& testCase, std::ostream* out) { *out << testCase.name; }

const EditCase kEditCases[] = {
    {"set_a_listed_version", "Editor,3.2.1\r\nViewer,1.0\r\n", {}, "Viewer", "2.0",
     "Editor,3.2.1\r\nViewer,2.0\r\n", "[Viewer] set to [2.0] on line 2 (was [1.0])", 0},
    // Only the version's item changes, with the blanks around it: the other records' blanks, the
    // record after it on its line, lone line ends and the missing last line end stay.
    {"set_leaves_every_other_byte", "Editor , 3.2.1 \r\nViewer,  1.0  ,Tools,4\nX,1", {},
     "Viewer", "2.0", "Editor , 3.2.1 \r\nViewer,2.0,Tools,4\nX,1",
     "[Viewer] set to [2.0] on line 2 (was [1.0])", 1},
    {"set_a_quoted_version_with_dropped_text", "app,\"2.0\" beta\r\n", {}, "app", "3.0",
     "app,3.0\r\n", "[app] set to [3.0] on line 1 (was [2.0])", 0},
    {"set_the_first_of_repeated_records", "A,1\r\nA,2\r\n", {}, "A", "3", "A,3\r\nA,2\r\n",
     "[A] set to [3] on line 1 (was [1])", 1},
    {"set_an_empty_version", "A,1\r\n", {}, "A", "", "A,\r\n", "[A] set to [] on line 1 (was [1])",
     1},
    {"set_adds_at_the_end", "Editor,3.2.1\r\n", {}, "New", "1.0", "Editor,3.2.1\r\nNew,1.0\r\n",
     "[New] added with [1.0] on line 2", 0},
    {"set_adds_a_line_end_first", "Editor,3.2.1", {}, "New", "1.0",
     "Editor,3.2.1\r\nNew,1.0\r\n", "[New] added with [1.0] on line 2", 0},
    {"set_makes_the_list", std::nullopt, {}, "New", "1.0", "New,1.0\r\n",
     "[New] added with [1.0] on line 1", 0},
    {"set_quotes_a_comma_and_blanks", "", {}, "Report,Pro", " 2.0, beta ",
     "\"Report,Pro\",\" 2.0, beta \"\r\n", "[Report,Pro] added with [ 2.0, beta ] on line 1", 0},
    {"set_the_longest_version", "A,1\r\n", {}, "A", std::string(1024, '7'),
     "A," + std::string(1024, '7') + "\r\n",
     "[A] set to [" + std::string(60, '7') + "\u2026] on line 1 (was [1])", 0},
    {"set_in_cp932", cp932(kJapanese), kCp932, "ソフト", "2.0",
     cp932("表示,第２版\r\nソフト,2.0\r\nｿﾌﾄ,ﾊﾞｰｼﾞｮﾝ2\r\n\"エディタ, プロ\",3.2.1\r\n"),
     "[ソフト] set to [2.0] on line 2 (was [1.0])", 0},
    {"set_a_japanese_version_in_cp932", cp932(kJapanese), kCp932, "表示", "第３版",
     cp932("表示,第３版\r\nソフト,1.0\r\nｿﾌﾄ,ﾊﾞｰｼﾞｮﾝ2\r\n\"エディタ, プロ\",3.2.1\r\n"),
     "[表示] set to [第３版] on line 1 (was [第２版])", 0},
    {"set_adds_a_quoted_japanese_identifier_in_cp932", cp932(kJapanese), kCp932, "ﾋﾞｭｰｱ,ﾌﾟﾛ",
     "ﾊﾞｰｼﾞｮﾝ 3", cp932(kJapanese + "\"ﾋﾞｭｰｱ,ﾌﾟﾛ\",ﾊﾞｰｼﾞｮﾝ 3\r\n"),
     "[ﾋﾞｭｰｱ,ﾌﾟﾛ] added with [ﾊﾞｰｼﾞｮﾝ 3] on line 5", 0},
    {"remove_every_record", "Editor,1\r\nViewer,1.0\r\n  Editor,2\r\n", {}, "Editor",
     std::nullopt, "Viewer,1.0\r\n", "[Editor] removed from lines 1, 3", 0},
    {"remove_the_first_of_a_line", "A,1,B,2\r\nC,3\r\n", {}, "A", std::nullopt, "B,2\r\nC,3\r\n",
     "[A] removed from line 1", 0},
    {"remove_the_last_of_a_line", "A,1,B,2\r\nC,3\r\n", {}, "B", std::nullopt, "A,1\r\nC,3\r\n",
     "[B] removed from line 1", 0},
    {"remove_two_side_by_side", "A,1,A,2\r\nC,3", {}, "A", std::nullopt, "\r\nC,3",
     "[A] removed from lines 1, 1", 0},
    {"remove_in_cp932", cp932(kJapanese), kCp932, "エディタ, プロ", std::nullopt,
     cp932("表示,第２版\r\nソフト,1.0\r\nｿﾌﾄ,ﾊﾞｰｼﾞｮﾝ2\r\n"), "[エディタ, プロ] removed from line 4",
     0},
    // Code page 932 named by its number, as on Windows.
    {"set_in_932", cp932(kJapanese), {"--code-page", "932"}, "表示", "第３版",
     cp932("表示,第３版\r\nソフト,1.0\r\nｿﾌﾄ,ﾊﾞｰｼﾞｮﾝ2\r\n\"エディタ, プロ\",3.2.1\r\n"),
     "[表示] set to [第３版] on line 1 (was [第２版])", 0},
    // UTF-8, said as Windows says it, takes a list beyond ASCII.
    {"set_in_65001", std::nullopt, {"--code-page", "65001"}, "ソフト", "第２版", "ソフト,第２版\r\n",
     "[ソフト] added with [第２版] on line 1", 0},
    // Without --code-page, a list that is ASCII before and after is written.
    {"set_ascii_without_code_page", "Editor,3.2.1\r\n", {}, "Viewer", "1.0",
     "Editor,3.2.1\r\nViewer,1.0\r\n", "[Viewer] added with [1.0] on line 2", 0},
};

class Edit : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edit, WritesTheListAndTellsTheChanges) {
  const EditCase& testCase = GetParam();
  const Folder folder;
  if (testCase.list) folder.write("kez.csv", *testCase.list);
  const CheckerRun run = runChecker(folder.path(), testCase.arguments());
  // Output and errors are attached, so that a wrong status shows what the checker said.
  EXPECT_EQ(run.exitStatus, testCase.exitStatus) << run.output << run.errors;
  EXPECT_EQ(folder.read("kez.csv"), testCase.written);
  // Only the first line is compared; when there is no newline, find gives npos and substr takes
  // the whole output.
  EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "kez.csv: " + testCase.done);
  // An edit also reports the changes between the written list and the one before it, which the
  // report names kez.csv (before).
  EXPECT_NE(run.output.find("once kez.csv is published instead of kez.csv (before)"),
            std::string::npos)
      << run.output;
  // Standard error stays empty on success, even for the cases that exit with 1.
  EXPECT_EQ(run.errors, "");
  // Nothing is left beside the list.
  std::vector<std::string> names;
  // No temporary or backup file may be left beside the list. runChecker has already removed its
  // own .checker.out and .checker.err, so they do not count here.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"kez.csv"});

  // The written list, read back by the checker, has the version in the record that quibex takes.
  std::vector<std::string> check = testCase.options;
  // The read-back uses the case's options, so a CP932 list is read in its code page, and JSON, so
  // the records can be searched by identifier.
  check.insert(check.end(), {"--format=json", "kez.csv"});
  const nlohmann::json document = nlohmann::json::parse(runChecker(folder.path(), check).output);
  std::optional<std::string> taken;
  for (const auto& record : document["records"]) {
    if (record["identifier"] == testCase.appId) {
      taken = record["version"].get<std::string>();
      break;
    }
  }
  EXPECT_EQ(taken, testCase.version);
}

// Each test is named by the case's name field.
INSTANTIATE_TEST_SUITE_P(Lists, Edit, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                           return std::string(info.param.name);
                         });

// reason is matched only as a prefix of the error line. Cases that fail while reading the list
// give just "line N: " and leave the rest of that message open.
struct RefusalCase {
  const char* name;
  std::optional<std::string> list;
  std::vector<std::string> arguments;
  std::string reason;  // after "quibex-list: kez.csv is left as it is: "
};

void PrintTo(const RefusalCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::string kList = "Editor,3.2.1\r\nViewer,1.0\r\n";
// Shared by the four cases that go beyond ASCII without --code-page, whether the text beyond ASCII
// is in the identifier, the version or only in the list already written.
const std::string kWithoutCodePage =
    "without --code-page only ASCII is written, since the locale's UTF-8 is no Windows code "
    "page, and the list would hold more: name its code page, such as --code-page 932, or "
    "--code-page 65001 for UTF-8";

// Control characters appear in the reason by name in angle brackets, such as <CR> and <U+2028>. A
// version of 1,025 code units is refused, one past the 1,024 that set_the_longest_version writes.
const RefusalCase kRefusalCases[] = {
    {"quotation_mark_in_the_identifier", kList, {"--set", "kez.csv", "Vie\"wer", "2.0"},
     "the identifier [Vie\"wer] holds a quotation mark, which no item of the list can hold"},
    {"quotation_mark_in_the_version", kList, {"--set", "kez.csv", "Viewer", "\"2.0\""},
     "the version [\"2.0\"] holds a quotation mark, which no item of the list can hold"},
    {"cr_in_the_version", kList, {"--set", "kez.csv", "Viewer", "2.0\r"},
     "the version [2.0<CR>] holds a control character, which would break the list's lines"},
    {"lf_in_the_identifier", kList, {"--remove", "kez.csv", "View\ner"},
     "the identifier [View<LF>er] holds a control character, which would break the list's lines"},
    {"tab_in_the_version", kList, {"--set", "kez.csv", "Viewer", "2\t0"},
     "the version [2<TAB>0] holds a control character, which would break the list's lines"},
    {"line_separator_in_the_version", kList, {"--set", "kez.csv", "Viewer", "2\u20280"},
     "the version [2<U+2028>0] holds a control character, which would break the list's lines"},
    {"a_character_that_cp932_cannot_hold", cp932(kJapanese),
     {"--code-page", "CP932", "--set", "kez.csv", "ソフト", "2.0 café"},
     "the version [2.0 café] holds a character that CP932 cannot hold"},
    {"a_version_over_1024_code_units", kList,
     {"--set", "kez.csv", "Viewer", std::string(1025, '7')},
     "the version has 1025 code units, more than the 1,024 that quibex takes (it would show the "
     "error box with code 6)"},
    {"an_empty_identifier", kList, {"--set", "kez.csv", "", "2.0"}, "the identifier is empty"},
    {"a_blank_in_the_identifier", kList, {"--set", "kez.csv", "Viewer Pro", "2.0"},
     "the identifier [Viewer Pro] holds a blank: quibex takes App_ID as one word of its command "
     "line, so no application would ever be offered this record"},
    {"remove_from_no_list", std::nullopt, {"--remove", "kez.csv", "Viewer"},
     "cannot be read: failure 53 (file not found) in opening the version list, system error 2"},
    {"odd_item_count", "Editor,3.2.1,Viewer\r\n1.0,Tools\r\n", {"--set", "kez.csv", "Viewer", "2"},
     "line 1: 3 items on this line, an odd number: each item after it is paired with the one "
     "after it, across the line ends; the record that quibex takes may not be the one the file "
     "shows, so mend the list first"},
    {"utf8_byte_order_mark", "\xEF\xBB\xBF" + kList, {"--set", "kez.csv", "Editor", "4"},
     "line 1: "},
    {"unterminated_quotation_mark", "Editor,\"3.2.1\r\nViewer,1.0\r\n",
     {"--set", "kez.csv", "Viewer", "2"}, "line 1: "},
    {"last_record_without_version", "Editor,3.2.1\r\nViewer", {"--set", "kez.csv", "Paint", "1"},
     "line 2: "},
    {"invalid_bytes", "Editor,3.2.1\r\nView\xFF,1.0\r\n", {"--set", "kez.csv", "Editor", "4"},
     "line 2: "},
    {"cp932_read_as_utf8", cp932(kJapanese), {"--set", "kez.csv", "Editor", "4"}, "line 1: "},
    // A POSIX locale's character set is no Windows code page: beyond ASCII, the list's code
    // page is named, whether the edit or the list already holds more than ASCII.
    {"set_beyond_ascii_without_code_page", std::nullopt, {"--set", "kez.csv", "ソフト", "1.0"},
     kWithoutCodePage},
    {"set_a_version_beyond_ascii_without_code_page", kList,
     {"--set", "kez.csv", "Viewer", "第２版"}, kWithoutCodePage},
    {"set_ascii_in_a_list_beyond_ascii_without_code_page", "表示,第２版\r\n" + kList,
     {"--set", "kez.csv", "Viewer", "2.0"}, kWithoutCodePage},
    {"remove_from_a_list_beyond_ascii_without_code_page", "表示,第２版\r\n" + kList,
     {"--remove", "kez.csv", "表示"}, kWithoutCodePage},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, LeavesTheListAndSaysWhy) {
  const RefusalCase& testCase = GetParam();
  const Folder folder;
  if (testCase.list) folder.write("kez.csv", *testCase.list);
  const CheckerRun run = runChecker(folder.path(), testCase.arguments);
  // A refusal exits with 2 and prints nothing to standard output.
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.output, "");
  const std::string prefix = "quibex-list: kez.csv is left as it is: ";
  EXPECT_TRUE(run.errors.starts_with(prefix + testCase.reason)) << run.errors;
  // Exactly one newline: the reason is a single line on standard error.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  // A refused edit leaves the bytes as they were, and when there was no list it creates none.
  if (testCase.list) {
    EXPECT_EQ(folder.read("kez.csv"), *testCase.list);
  } else {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "kez.csv"));
  }
  // Counting every entry shows that nothing is left behind: one entry when a list was given, none
  // otherwise.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, testCase.list ? 1u : 0u);

  // JSON tells the same refusal.
  std::vector<std::string> arguments = {"--format", "json"};
  arguments.insert(arguments.end(), testCase.arguments.begin(), testCase.arguments.end());
  const CheckerRun json = runChecker(folder.path(), arguments);
  EXPECT_EQ(json.exitStatus, 2);
  // The run fails with 2, yet its standard output must still parse as one JSON document.
  const nlohmann::json document = nlohmann::json::parse(json.output);
  EXPECT_EQ(document["edit"]["written"], false);
  // The JSON refusal starts with the reason itself, without the "quibex-list: kez.csv is left as
  // it is: " prefix that standard error puts before it.
  EXPECT_TRUE(document["edit"]["refusal"].get<std::string>().starts_with(testCase.reason));
}

INSTANTIATE_TEST_SUITE_P(Lists, Refusal, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

// A directory where the list should be cannot be read as a list, so --set refuses with 2 and
// leaves the directory in place.
TEST(Edit, AFolderIsNoListToWrite) {
  const Folder folder;
  std::filesystem::create_directory(folder.path() / "kez.csv");
  const CheckerRun run = runChecker(folder.path(), {"--set", "kez.csv", "Viewer", "2.0"});
  EXPECT_EQ(run.exitStatus, 2);
  // Only the start of the message is fixed, up to the failure number; what follows is left open.
  EXPECT_TRUE(run.errors.starts_with("quibex-list: kez.csv is left as it is: cannot be read: "
                                     "failure 75"))
      << run.errors;
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "kez.csv"));
}

TEST(Edit, TellsTheChangesInJson) {
  const Folder folder;
  folder.write("kez.csv", "Editor,3.2.1\r\nViewer,1.0\r\n");
  const CheckerRun run =
      runChecker(folder.path(), {"--format=json", "--set", "kez.csv", "Viewer", "2.0"});
  EXPECT_EQ(run.exitStatus, 0);
  const nlohmann::json document = nlohmann::json::parse(run.output);
  // The edit object is compared whole, so its keys, the touched lines and the report text must all
  // match exactly.
  EXPECT_EQ(document["edit"],
            nlohmann::json::parse(R"json({"file": "kez.csv", "action": "set", "identifier": "Viewer",
                                      "version": "2.0", "written": true, "lines": [2],
                                      "text": "[Viewer] set to [2.0] on line 2 (was [1.0])"})json"));
  // The list before the edit is named kez.csv (before) and the written one kez.csv. The changes
  // cover both records in list order: Editor unchanged, then Viewer with its new version.
  EXPECT_EQ(document["old"]["file"], "kez.csv (before)");
  EXPECT_EQ(document["new"]["file"], "kez.csv");
  ASSERT_EQ(document["changes"].size(), 2u);
  EXPECT_EQ(document["changes"][0]["identifier"], "Editor");
  EXPECT_EQ(document["changes"][0]["kind"], "unchanged");
  EXPECT_EQ(document["changes"][1]["kind"], "new-version");
  EXPECT_EQ(document["changes"][1]["after"]["version"], "2.0");
}

}  // namespace
}  // namespace quibex::checker
