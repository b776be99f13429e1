// The real quibex-list --changes on pairs of lists: what the users of each application see once
// the new list is published, in text and in JSON, and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checker_run.h"

namespace quibex::checker {
namespace {

// One pair of lists and what --changes must say about them. report is the whole standard output of
// the text run, compared byte for byte. exitStatus is expected from both the text and the JSON
// run; in this table it is 0 only for the case where every application is unchanged, and 1 for the
// others.
struct ChangesCase {
  const char* name;
  std::string before;
  std::string after;
  std::string report;
  // The order matters: it follows the JSON "changes" array, which in these cases runs in the same
  // order as the change lines of the text report.
  std::vector<std::string> kinds;  // of the changes in the JSON document
  int exitStatus;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const ChangesCase& testCase, std::ostream* out) { *out << testCase.name; }

// In every_kind the changes follow new.csv's order (Editor, Report, Tool, Paint), and Viewer,
// which only old.csv lists, comes last. The per-file summary lines and warnings come before the
// heading that starts with "once".
const ChangesCase kChangesCases[] = {
    {"every_kind",
     "Editor,3.2.1\r\nViewer,1.0\r\nReport,2.0\r\nTool,1.5\r\n",
     "Editor,3.3.0\r\nReport,2.0\r\nTool,\r\nPaint,1.0\r\n",
     "old.csv, read in UTF-8: 4 records, 0 warnings\n"
     "new.csv, read in UTF-8: 4 records, 1 warning\n"
     "new.csv:3: warning: the version of [Tool] is empty: quibex shows no box for it\n"
     "once new.csv is published instead of old.csv, the users of each application see:\n"
     "[Editor]: a new version offered, from [3.2.1] to [3.3.0]\n"
     "[Report]: unchanged, [2.0]\n"
     "[Tool]: the version emptied (was [1.5]): no box any more\n"
     "[Paint]: newly listed, with [1.0]\n"
     "[Viewer]: no longer listed (was [1.0]): its users see no box\n",
     {"new-version", "unchanged", "version-emptied", "newly-listed", "no-longer-listed"},
     1},
    {"the_same_list", "Editor,3.2.1\r\n", "Editor,3.2.1\r\n",
     "old.csv, read in UTF-8: 1 record, 0 warnings\n"
     "new.csv, read in UTF-8: 1 record, 0 warnings\n"
     "once new.csv is published instead of old.csv, the users of each application see:\n"
     "[Editor]: unchanged, [3.2.1]\n",
     {"unchanged"},
     0},
    // As quibex reads them: the first record of an identifier counts, and a list that ends where
    // a version was due shows the error box to every application not listed before.
    {"as_quibex_reads_them", "Editor,1.0\r\nEditor,2.0\r\nViewer,1.0\r\n",
     "Editor,2.0\r\nEditor,1.0\r\nViewer",
     "old.csv, read in UTF-8: 3 records, 1 warning\n"
     "old.csv:2: warning: [Editor] is listed again: quibex takes the record on line 1 and never"
     " reads this one\n"
     "new.csv, read in UTF-8: 3 records, 2 warnings\n"
     "new.csv:2: warning: [Editor] is listed again: quibex takes the record on line 1 and never"
     " reads this one\n"
     "new.csv:3: warning: [Viewer] has no version: the list ends where it is due, the read fails"
     " with 62 (input past end of file), and quibex shows the error box with code 62 for every"
     " application not listed before it\n"
     "once new.csv is published instead of old.csv, the users of each application see:\n"
     "[Editor]: a new version offered, from [1.0] to [2.0]\n"
     "[Viewer]: its users see the error box with code 62 (was [1.0])\n",
     {"new-version", "error-box"},
     1},
};

class Changes : public ::testing::TestWithParam<ChangesCase> {};

// The checker runs twice in one folder, once in the default text format and once with --format
// json, so that both outputs are checked against one case.
TEST_P(Changes, TellWhatTheUsersSee) {
  const Folder folder;
  folder.write("old.csv", GetParam().before);
  folder.write("new.csv", GetParam().after);
  const CheckerRun text = runChecker(folder.path(), {"--changes", "old.csv", "new.csv"});
  EXPECT_EQ(text.output, GetParam().report);
  EXPECT_EQ(text.exitStatus, GetParam().exitStatus);

  const CheckerRun json =
      runChecker(folder.path(), {"--format", "json", "--changes", "old.csv", "new.csv"});
  // parse throws on output that is not one JSON document, and gtest fails the test on that
  // exception rather than on a mismatch.
  const nlohmann::json document = nlohmann::json::parse(json.output);
  std::vector<std::string> kinds;
  // at() throws when a change has no kind, so a missing key fails the test instead of reading
  // null.
  for (const nlohmann::json& change : document.at("changes")) kinds.push_back(change.at("kind"));
  EXPECT_EQ(kinds, GetParam().kinds);
  EXPECT_EQ(document.at("old").at("file"), "old.csv");
  // The expected count is one record per line of new.csv: the newlines, plus one when the last
  // line has no line end. For as_quibex_reads_them, "Editor,2.0\r\nEditor,1.0\r\nViewer" has 2
  // newlines and no final one, which gives 3. This matches the report's "3 records", which still
  // counts the repeated Editor and the Viewer without a version.
  EXPECT_EQ(document.at("new").at("records").size(),
            std::count(GetParam().after.begin(), GetParam().after.end(), '\n') +
                (GetParam().after.ends_with('\n') ? 0 : 1));
  EXPECT_EQ(json.exitStatus, GetParam().exitStatus);
}

// Each test is named by the case's name field, so names must keep to the letters, digits and
// underscores that gtest accepts.
INSTANTIATE_TEST_SUITE_P(Pairs, Changes, ::testing::ValuesIn(kChangesCases),
                         [](const ::testing::TestParamInfo<ChangesCase>& info) {
                           return std::string(info.param.name);
                         });

// Each change in JSON carries both offers, so that a pipeline needs no text.
TEST(ChangesInJson, CarryTheVersionsBeforeAndAfter) {
  const Folder folder;
  folder.write("old.csv", "Editor,3.2.1\r\n");
  folder.write("new.csv", "Editor,3.3.0\r\n");
  // --format=json is given after the file names and with an equals sign, so the checker must take
  // the option in that position and form too.
  const CheckerRun run =
      runChecker(folder.path(), {"--changes", "old.csv", "new.csv", "--format=json"});
  // at(0) throws if the changes array is empty, so a missing change fails the test rather than
  // comparing null.
  const nlohmann::json change = nlohmann::json::parse(run.output).at("changes").at(0);
  EXPECT_EQ(change.at("identifier"), "Editor");
  // The whole before object is compared, so any extra or missing key fails. line is the 1-based
  // line of the record in that list.
  EXPECT_EQ(change.at("before"),
            nlohmann::json({{"outcome", "version"}, {"version", "3.2.1"}, {"line", 1}}));
  EXPECT_EQ(change.at("after"),
            nlohmann::json({{"outcome", "version"}, {"version", "3.3.0"}, {"line", 1}}));
}

// A list that cannot be read leaves nothing to compare: exit status 2, and no changes told.
TEST(ChangesOfAnUnreadableList, AreNotTold) {
  const Folder folder;
  folder.write("old.csv", "Editor,3.2.1\r\n");
  // Each side is the missing one in turn, so a failure to read either list is shown to stop the
  // comparison.
  for (const bool oldMissing : {true, false}) {
    const std::vector<std::string> lists =
        oldMissing ? std::vector<std::string>{"missing.csv", "old.csv"}
                   : std::vector<std::string>{"old.csv", "missing.csv"};
    const CheckerRun text = runChecker(folder.path(), {"--changes", lists[0], lists[1]});
    // The failure may sit on any line of the output. "once " starts the comparison heading, so not
    // finding it shows that no changes were told.
    EXPECT_NE(text.output.find("missing.csv: cannot be read: failure 53 (file not found)"),
              std::string::npos)
        << text.output;
    EXPECT_EQ(text.output.find("once "), std::string::npos) << text.output;
    EXPECT_EQ(text.exitStatus, 2);
    const CheckerRun json =
        runChecker(folder.path(), {"--format", "json", "--changes", lists[0], lists[1]});
    const nlohmann::json document = nlohmann::json::parse(json.output);
    EXPECT_FALSE(document.contains("changes"));
    // The failure is recorded under the key of the side that was missing, with its number as a
    // JSON number.
    EXPECT_EQ(document.at(oldMissing ? "old" : "new").at("failure").at("number"), 53);
    EXPECT_EQ(json.exitStatus, 2);
  }
}

}  // namespace
}  // namespace quibex::checker
