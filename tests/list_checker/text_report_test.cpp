// The text report of a fetch that failed: what the downloader's failure says, the server's part
// of it in UTF-8 as it was sent.
#include "list_checker/text_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quibex {
namespace {

struct DetailCase {
  const char* name;
  std::string detail;  // as the downloader's failure carries it: UTF-8
  std::u16string shown;
};

class FetchFailureDetail : public ::testing::TestWithParam<DetailCase> {};

TEST_P(FetchFailureDetail, IsReadAsUtf8) {
  const FetchFailureReport failure{9, "redirect", "a redirect that is not followed", 0,
                                   GetParam().detail};
  std::vector<std::u16string> lines;
  writeFetchFailureReport(u"https://quibex.test/kez.csv", failure,
                          [&](const std::u16string& line) { lines.push_back(line); });
  EXPECT_EQ(lines, std::vector<std::u16string>{
                       u"https://quibex.test/kez.csv: cannot be fetched: failure 9 (redirect, a "
                       u"redirect that is not followed): " +
                       GetParam().shown});
}

const DetailCase kDetailCases[] = {
    {"AsciiHost", "redirected to an address that is not https: http://quibex.test/kez.csv",
     u"redirected to an address that is not https: http://quibex.test/kez.csv"},
    {"HostOutsideAscii",
     "redirected to an address that is not https: http://b\xC3\xBC" "cher.test/\xE8\xA1\xA8.csv",
     u"redirected to an address that is not https: http://b\u00FCcher.test/\u8868.csv"},
    // A server may send bytes that are no UTF-8 at all; each shows as one replacement.
    {"BytesThatAreNoUtf8", "redirected to an address that is not https: http://\xFC\x80.test/",
     u"redirected to an address that is not https: http://\uFFFD\uFFFD.test/"},
    // The downloader has named the control characters already; they stay on the line.
    {"NamedControls", "redirected to an address with control characters: https://a<CR>b.test/",
     u"redirected to an address with control characters: https://a<CR>b.test/"},
};

INSTANTIATE_TEST_SUITE_P(Details, FetchFailureDetail, ::testing::ValuesIn(kDetailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FetchFailureReport, LeavesOutAnEmptyDetailAndAZeroSystemCode) {
  std::vector<std::u16string> lines;
  const LineWriter collect = [&](const std::u16string& line) { lines.push_back(line); };
  writeFetchFailureReport(u"https://quibex.test/kez.csv", {3, "name-lookup", "no name", 0, ""},
                          collect);
  writeFetchFailureReport(u"https://quibex.test/kez.csv", {3, "name-lookup", "no name", 6, ""},
                          collect);
  EXPECT_EQ(lines, (std::vector<std::u16string>{
                       u"https://quibex.test/kez.csv: cannot be fetched: failure 3 (name-lookup, "
                       u"no name)",
                       u"https://quibex.test/kez.csv: cannot be fetched: failure 3 (name-lookup, "
                       u"no name), system code 6"}));
}

}  // namespace
}  // namespace quibex
