// The JSON output's kind names as the publishers' guide documents them: every name the checker
// writes stands in the guide's tables, and the tables name nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "list_checker/list_changes.h"
#include "list_checker/list_warnings.h"

namespace quibex {
namespace {

// The first column's names of the guide's table whose heading starts with heading: each name in
// backquotes, several in one cell parted by commas.
std::set<std::string> namesInTable(const std::string& heading) {
  std::ifstream in(QUIBEX_PUBLISHERS_GUIDE, std::ios::binary);
  const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  std::size_t at = guide.find("\n| " + heading);
  if (at == std::string::npos) return names;
  at = guide.find('\n', guide.find('\n', at + 1) + 1);  // past the heading and the rule
  while (at != std::string::npos && guide.compare(at + 1, 2, "| ") == 0) {
    const std::size_t cellEnd = guide.find(" |", at + 3);
    const std::string cell = guide.substr(at + 3, cellEnd - at - 3);
    for (std::size_t open = cell.find('`'); open != std::string::npos;
         open = cell.find('`', cell.find('`', open + 1) + 1)) {
      names.insert(cell.substr(open + 1, cell.find('`', open + 1) - open - 1));
    }
    at = guide.find('\n', at + 1);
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
  EXPECT_EQ(namesInTable("Warning `kind`"), written);
}

TEST(KindNames, OfTheChangesAreTheGuides) {
  std::set<std::string> written;
  for (int kind = static_cast<int>(ChangeKind::NewVersion);
       kind <= static_cast<int>(ChangeKind::ErrorBox); ++kind) {
    written.insert(changeKindName(static_cast<ChangeKind>(kind)));
  }
  EXPECT_EQ(namesInTable("Change `kind`"), written);
}

}  // namespace
}  // namespace quibex
