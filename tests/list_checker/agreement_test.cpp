// The checker's verdict for an application against what quibex itself does with the same list:
// the real Linux quibex, end to end with the stand-in downloader and real ticks, and quibex-list
// on the same bytes, must show the same boxes and leave the list in the same state.
#include <gtest/gtest.h>

#include <filesystem>

#include "checker_run.h"
#include "e2e_harness.h"
#include "platform/posix/text_encoding.h"

namespace quibex::checker {
namespace {

struct AgreementCase {
  const char* name;
  std::string list;
  std::string appId;
  std::string appVer;
};

void PrintTo(const AgreementCase& testCase, std::ostream* out) { *out << testCase.name; }

const AgreementCase kAgreementCases[] = {
    {"new_version", "other,9.9\r\napp,2.0\r\n", "app", "1.0"},
    {"same_version", "app,1.0\r\n", "app", "1.0"},
    {"not_listed", "other,1.0\r\n", "app", "1.0"},
    {"other_case_is_not_listed", "APP,2.0\r\n", "app", "1.0"},
    {"empty_version", "app,\r\n", "app", "1.0"},
    {"first_of_two_records_wins", "app,1.0\r\napp,2.0\r\n", "app", "1.0"},
    {"shifted_pairing", "a,1,app\r\n2.0,b\r\n", "app", "1.0"},
    {"shifted_pairing_hides_the_application", "a,1,x\r\napp,2.0\r\n", "app", "1.0"},
    {"quoted_version_with_dropped_text", "app,\"2.0\" beta\r\n", "app", "1.0"},
    {"blanks_trimmed", "  app  ,  2.0  \r\n", "app", "2.0"},
    {"last_record_without_version", "other,1.0\r\napp", "app", "1.0"},
    {"application_before_the_broken_end", "app,2.0\r\nother", "app", "1.0"},
    {"unterminated_quotation_mark", "app,\"2.0\r\nb,3\r\n", "app", "1.0"},
    {"invalid_bytes", "app\xFF,2.0\r\napp,3.0\r\n", "app", "1.0"},
    {"lone_line_ends", "a,1\nb,2\rapp,2.5\n", "app", "1.0"},
    {"empty_list", "", "app", "1.0"},
    {"version_too_long", "app," + std::string(1025, '7') + "\r\n", "app", "1.0"},
};

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(Agreement, TheCheckerTellsWhatQuibexDoes) {
  const AgreementCase& testCase = GetParam();

  e2e::Scratch quibexScratch;
  quibexScratch.offerList(testCase.list);
  const std::vector<e2e::Box> shown =
      e2e::runToEnd(quibexScratch, {testCase.appId, testCase.appVer});
  const bool deleted = !quibexScratch.read("kez.csv").has_value();

  e2e::Scratch checkerScratch;
  checkerScratch.write("kez.csv", testCase.list);
  const CheckerRun run =
      runChecker(checkerScratch.work(), {"kez.csv", testCase.appId, testCase.appVer});
  const Verdict verdict = verdictOf(run.output);
  ASSERT_TRUE(verdict.told) << run.output << run.errors;

  EXPECT_EQ(verdict.boxes, shown) << run.output;
  EXPECT_EQ(verdict.deleted, deleted);
  EXPECT_EQ(checkerScratch.read("kez.csv"), testCase.list) << "the checker changed the list";
}

INSTANTIATE_TEST_SUITE_P(Lists, Agreement, ::testing::ValuesIn(kAgreementCases),
                         [](const ::testing::TestParamInfo<AgreementCase>& info) {
                           return std::string(info.param.name);
                         });

// A list written by --set, then read by the real quibex: the application is offered the version
// that was set, whatever the list around it holds. quibex here reads the list in the locale's
// UTF-8, so the checker is told that code page by its Windows number.
struct WrittenCase {
  const char* name;
  std::string list;
  std::string appId;
  std::string version;
};

void PrintTo(const WrittenCase& testCase, std::ostream* out) { *out << testCase.name; }

const WrittenCase kWrittenCases[] = {
    {"set_a_listed_version", "other,9.9\r\napp,1.0\r\n", "app", "2.0"},
    {"add_to_a_list", "other,9.9\r\n", "app", "2.0"},
    {"add_behind_a_last_line_without_its_end", "other,9.9", "app", "2.0"},
    {"set_the_first_of_two_records", "app,1.0\r\napp,3.0\r\n", "app", "2.0"},
    {"a_comma_and_blanks", "other,9.9\r\n", "Report,Pro", " 2.0, beta "},
    {"japanese", "表示,第２版\r\nソフト,1.0\r\n", "ソフト", "第３版"},
    {"a_quoted_version_with_dropped_text", "app,\"1.0\" beta,x,1\r\n", "app", "2.0"},
};

class Written : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(Written, QuibexOffersTheVersionSet) {
  const WrittenCase& testCase = GetParam();
  e2e::Scratch checkerScratch;
  checkerScratch.write("kez.csv", testCase.list);
  const CheckerRun set =
      runChecker(checkerScratch.work(), {"--code-page", "65001", "--set", "kez.csv",
                                         testCase.appId, testCase.version});
  ASSERT_TRUE(set.exitStatus == 0 || set.exitStatus == 1) << set.output << set.errors;
  const std::string written = checkerScratch.read("kez.csv").value_or("");

  e2e::Scratch quibexScratch;
  quibexScratch.offerList(written);
  const std::vector<e2e::Box> shown = e2e::runToEnd(quibexScratch, {testCase.appId, "0.1"});
  const std::vector<e2e::Box> expected = {
      e2e::newVersionBox(LocaleEncoding("UTF-8").decode(testCase.version))};
  EXPECT_EQ(shown, expected) << written;
}

INSTANTIATE_TEST_SUITE_P(Lists, Written, ::testing::ValuesIn(kWrittenCases),
                         [](const ::testing::TestParamInfo<WrittenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quibex::checker
