// The checker's verdict for an application against what quibex itself does with the same list:
// the real Linux quibex, end to end with the stand-in downloader and real ticks, and quibex-list
// on the same bytes, must show the same boxes and leave the list in the same state.
#include <gtest/gtest.h>

#include <filesystem>

#include "checker_run.h"
#include "e2e_harness.h"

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

}  // namespace
}  // namespace quibex::checker
