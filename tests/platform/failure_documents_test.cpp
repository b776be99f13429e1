// The failure numbers and the system errors that map to them, as docs/platform.md and the
// publishers' guide show them, held against the tables in the code: a row missing, added or
// worded otherwise in a document fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/posix/system_error_table.h"
#include "platform/win32/system_error_table.h"
#include "support/markdown_table.h"
#include "version_list/list_reader.h"

namespace quibex {
namespace {

namespace md = quibex::markdown;

// The documents, each section that shows a table of the code, and the tables' header rows.
const std::string kPlatform = "docs/platform.md";
const std::string kGuide = "docs/publishers-guide.md";
const std::string kFailureSection = "## Failure numbers";
const md::Row kFailureHeader = {"Number", "Meaning"};
const md::Row kSystemErrorsHeader = {"Number", "Windows errors", "`errno` values"};
const std::string kGuideRulesSection = "## The version list";

std::filesystem::path inSources(const std::string& document) {
  return std::filesystem::path(QUIBEX_SOURCE_DIR) / document;
}

// Holds the rows that a document shows against the code's, keyed alike, and names each
// difference.
void expectSameRows(const std::map<std::string, std::string>& documented,
                    const std::map<std::string, std::string>& code, const std::string& where) {
  for (const auto& [key, value] : code) {
    const auto row = documented.find(key);
    if (row == documented.end()) {
      ADD_FAILURE() << where << " has no row for " << key << ", which the code gives as \""
                    << value << "\"";
    } else if (row->second != value) {
      ADD_FAILURE() << where << " gives " << key << " as \"" << row->second
                    << "\", the code as \"" << value << "\"";
    }
  }
  for (const auto& [key, value] : documented) {
    if (!code.contains(key)) {
      ADD_FAILURE() << where << " has a row for " << key << " (\"" << value
                    << "\"), which the code does not know";
    }
  }
}

std::map<std::string, std::string> failureTableOfTheCode() {
  std::map<std::string, std::string> rows;
  for (const FailureFacts& facts : kFailureTable) {
    rows[std::to_string(static_cast<int>(facts.number))] =
        std::string(facts.name) + ": " + facts.meaning;
  }
  return rows;
}

std::map<std::string, std::string> failureTableOf(const std::string& documentName) {
  std::map<std::string, std::string> rows;
  for (const md::Row& cells :
       md::tableRows(inSources(documentName), kFailureSection, kFailureHeader)) {
    rows[cells.at(0)] = cells.at(1);
  }
  return rows;
}

TEST(FailureDocuments, EachDocumentShowsTheFailureTableOfTheCode) {
  for (const std::string& document : {kPlatform, kGuide}) {
    const auto documented = failureTableOf(document);
    EXPECT_FALSE(documented.empty()) << document << " has no failure table";
    expectSameRows(documented, failureTableOfTheCode(), document);
  }
}

// The system errors of docs/platform.md, keyed by their names, with the failure number each
// stands for, and for the Windows codes the code's number, as "53, code 2".
struct DocumentedSystemErrors {
  std::map<std::string, std::string> windows;
  std::map<std::string, std::string> posix;
};

DocumentedSystemErrors systemErrorsOfThePlatform() {
  DocumentedSystemErrors errors;
  for (const md::Row& cells :
       md::tableRows(inSources(kPlatform), kFailureSection, kSystemErrorsHeader)) {
    const std::string& number = cells.at(0);
    for (const std::string& code : md::cellItems(cells.at(1))) {
      // Each Windows code is written as its name and its number in parentheses.
      const std::size_t open = code.find(" (");
      if (open == std::string::npos || !code.ends_with(')')) {
        ADD_FAILURE() << kPlatform << " gives the Windows code \"" << code
                      << "\" without its number";
        continue;
      }
      errors.windows[code.substr(0, open)] =
          number + ", code " + code.substr(open + 2, code.size() - open - 3);
    }
    for (const std::string& name : md::cellItems(cells.at(2))) errors.posix[name] = number;
  }
  return errors;
}

template <std::size_t Size>
void expectEachCodeOnce(const SystemErrorMapping (&table)[Size], const std::string& where) {
  std::set<long> codes;
  for (const SystemErrorMapping& mapping : table) {
    EXPECT_TRUE(codes.insert(mapping.code).second)
        << mapping.name << " (" << mapping.code << ") is listed twice in the " << where
        << " table, so that its later row is never read";
  }
}

TEST(FailureDocuments, ThePlatformDocumentShowsTheSystemErrorTablesOfTheCode) {
  const DocumentedSystemErrors documented = systemErrorsOfThePlatform();

  std::map<std::string, std::string> windows;
  for (const SystemErrorMapping& mapping : kWindowsErrorFailures) {
    windows[mapping.name] = std::to_string(static_cast<int>(mapping.failure)) + ", code " +
                            std::to_string(mapping.code);
  }
  expectSameRows(documented.windows, windows, kPlatform + "'s list of Windows errors");

  std::map<std::string, std::string> posix;
  for (const SystemErrorMapping& mapping : kErrnoFailures) {
    posix[mapping.name] = std::to_string(static_cast<int>(mapping.failure));
  }
  expectSameRows(documented.posix, posix, kPlatform + "'s list of errno values");

  expectEachCodeOnce(kWindowsErrorFailures, "Windows error");
  expectEachCodeOnce(kErrnoFailures, "errno");
}

// 1024 as the documents write it: "1,024".
std::string withThousands(std::size_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

// The reader's limit on a version is named in failure 6's meaning, and so in both failure
// tables, and among the guide's rules for publishers.
TEST(FailureDocuments, TheVersionLimitIsTheReadersOwn) {
  const std::string limit = "longer than " + withThousands(ListReader::kLongestVersion) + " code units";
  for (const FailureFacts& facts : kFailureTable) {
    if (facts.number == FailureNumber::Overflow) {
      EXPECT_NE(std::string(facts.meaning).find(limit), std::string::npos) << facts.meaning;
    }
  }
  bool ruleFound = false;
  for (const std::string& line :
       md::section(md::documentLines(inSources(kGuide)), kGuideRulesSection)) {
    if (line.starts_with("- a version ") && line.find(limit) != std::string::npos) ruleFound = true;
  }
  EXPECT_TRUE(ruleFound) << kGuide << "'s rules name no version " << limit;
}

}  // namespace
}  // namespace quibex
