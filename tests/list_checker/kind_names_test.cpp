// The JSON output's kind names as the publishers' guide documents them: every name the checker
// writes stands in the guide's tables, and the tables name nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "list_checker/list_changes.h"
#include "list_checker/list_warnings.h"
#include "support/markdown_table.h"

namespace quibex {
namespace {

namespace md = quibex::markdown;

// The guide's tables of kind names, each found by its first header cell.
const std::string kGuide = QUIBEX_PUBLISHERS_GUIDE;
const std::string kWarningsHeader = "Warning `kind`";
const std::string kChangesHeader = "Change `kind`";

// The first column's names of the guide's table whose header row starts with header: each name
// in backquotes, several in one cell parted by commas.
std::set<std::string> namesInTable(const std::string& header) {
  std::set<std::string> names;
  for (const md::Row& row : md::tableRows(kGuide, "", {header})) {
    const std::string& cell = row.at(0);
    for (std::size_t open = cell.find('`'); open != std::string::npos;
         open = cell.find('`', cell.find('`', open + 1) + 1)) {
      names.insert(cell.substr(open + 1, cell.find('`', open + 1) - open - 1));
    }
  }
  return names;
}

TEST(KindNames, OfTheWarningsAreTheGuides) {
  std::set<std::string> written;
  for (int kind = static_cast<int>(WarningKind::OddItemCount);
       kind <= static_cast<int>(WarningKind::Cp932ReadAsUtf8); ++kind) {
    written.insert(warningKindName(static_cast<WarningKind>(kind)));
  }
  EXPECT_EQ(written.size(), static_cast<std::size_t>(WarningKind::Cp932ReadAsUtf8) + 1);
  EXPECT_EQ(namesInTable(kWarningsHeader), written);
}

TEST(KindNames, OfTheChangesAreTheGuides) {
  std::set<std::string> written;
  for (int kind = static_cast<int>(ChangeKind::NewVersion);
       kind <= static_cast<int>(ChangeKind::ErrorBox); ++kind) {
    written.insert(changeKindName(static_cast<ChangeKind>(kind)));
  }
  EXPECT_EQ(namesInTable(kChangesHeader), written);
}

}  // namespace
}  // namespace quibex
