// The tests' Markdown reader on small documents: where a section ends, which table a header row
// finds, and the cells it gives.
#include "support/markdown_table.h"

#include <gtest/gtest.h>

namespace quibex::markdown {
namespace {

const std::vector<std::string> kDocument = {
    "# Title",
    "| Number | Meaning |",
    "|---|---|",
    "| 1 | before every section |",
    "## Failures",
    "| Number | Windows errors |",
    "|---|---|",
    "| 53 | `ERROR_FILE_NOT_FOUND (2)`, `ERROR_PATH_NOT_FOUND (3)` |",
    "",
    "| Number | Meaning |",
    "|---|---|",
    "|  53  |  file-not-found: no file  |",
    "| 70 | permission denied | extra |",
    "### Deeper",
    "```sh",
    "# a comment in a script, no heading",
    "## nor this",
    "```",
    "| Number | Meaning |",
    "|---|---|",
    "| 2 | in the deeper section |",
    "## Next",
    "| 9 | after the section |",
};

// Each case expects the section to be the kDocument lines from firstLine for lineCount lines,
// without the heading's own line: "## Failures" stands at index 4, so its section begins at 5.
struct SectionCase {
  const char* name;
  std::string heading;
  std::size_t firstLine;  // of kDocument
  std::size_t lineCount;
};

// GoogleTest calls this to print a parameter, so a failing case is shown by its name rather than
// by its bytes.
void PrintTo(const SectionCase& testCase, std::ostream* out) { *out << testCase.name; }

class Section : public testing::TestWithParam<SectionCase> {};

TEST_P(Section, EndsAtTheNextHeadingOfItsLevelOrHigher) {
  const std::vector<std::string> expected(
      kDocument.begin() + static_cast<std::ptrdiff_t>(GetParam().firstLine),
      kDocument.begin() + static_cast<std::ptrdiff_t>(GetParam().firstLine + GetParam().lineCount));
  EXPECT_EQ(section(kDocument, GetParam().heading), expected);
}

// "## Failures" covers indexes 5 to 20, 16 lines: it passes "### Deeper" at 13 and stops before
// "## Next" at 21.
const SectionCase kSectionCases[] = {
    {"a_second_level_section_holds_its_deeper_ones", "## Failures", 5, 16},
    // The fenced lines that start with hashes are part of the section, never its end.
    {"a_third_level_section_ends_at_the_second_level", "### Deeper", 14, 7},
    {"the_last_section_ends_with_the_document", "## Next", 22, 1},
    {"no_heading_is_the_whole_document", "", 0, kDocument.size()},
    {"a_missing_heading_is_nothing", "## Missing", 0, 0},
    {"a_heading_is_a_whole_line", "## Fail", 0, 0},
};

// Each instance is named after its case, so every name must be a valid GoogleTest name made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Markdown, Section, testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownTable, IsFoundByTheFirstCellsOfItsHeaderRow) {
  const std::vector<std::string> failures = section(kDocument, "## Failures");
  // The blank line at index 8 ends the first table. Cells come back trimmed, so "  53  " gives
  // "53". A row with more cells than its header keeps the extra one.
  EXPECT_EQ(tableRows(failures, {"Number", "Meaning"}),
            (std::vector<Row>{{"53", "file-not-found: no file"},
                              {"70", "permission denied", "extra"}}));
  EXPECT_EQ(tableRows(failures, {"Number", "Windows errors"}),
            (std::vector<Row>{{"53", "`ERROR_FILE_NOT_FOUND (2)`, `ERROR_PATH_NOT_FOUND (3)`"}}));
  // Both tables begin with "Number", and the "Windows errors" table comes first.
  EXPECT_EQ(tableRows(failures, {"Number"}).size(), 1u) << "the first table whose header fits";
  // A header with more cells than the table's own header matches nothing.
  EXPECT_TRUE(tableRows(failures, {"Number", "Meaning", "More"}).empty());
  // "Meaning" is no table's first header cell, so it matches nothing.
  EXPECT_TRUE(tableRows(failures, {"Meaning"}).empty());
}

TEST(MarkdownTable, EndsAtTheFirstLineThatIsNoRow) {
  // The first table, at indexes 1 to 3, stops at the "## Failures" heading, so later tables with
  // the same header are not reached.
  EXPECT_EQ(tableRows(kDocument, {"Number", "Meaning"}),
            (std::vector<Row>{{"1", "before every section"}}));
}

TEST(MarkdownTable, ACellListsItsItemsPartedByCommas) {
  // Blanks around each item are trimmed, and the empty item between ",," is dropped.
  EXPECT_EQ(cellItems("`ENOENT`, `ENOTDIR` ,, x"), (Row{"`ENOENT`", "`ENOTDIR`", "x"}));
  EXPECT_TRUE(cellItems(" ").empty());
}

TEST(MarkdownTable, AMissingDocumentHasNoTable) {
  // A file that cannot be read gives no lines rather than throwing, so the lookup through the path
  // finds no rows.
  EXPECT_TRUE(documentLines("/nonexistent/README.md").empty());
  EXPECT_TRUE(tableRows("/nonexistent/README.md", "", {"Number"}).empty());
}

}  // namespace
}  // namespace quibex::markdown
