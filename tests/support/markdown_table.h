// The one reader of the Markdown tables that the tests hold to the tables of the code (the
// failure numbers, the exit statuses, the kind names, the oldest Windows): a section of a
// document under its heading, and the cells of a table in it found by its header row.
// markdown_table_main.cpp gives the same to the checks written in CMake.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quibex::markdown {

using Row = std::vector<std::string>;

// The lines of a document file; a test fails on an empty result, as for a missing document.
std::vector<std::string> documentLines(const std::filesystem::path& document);

// The lines under heading (a whole line, such as "## Failure numbers") up to the next heading of
// its level or a higher one; a line in a fenced code block is never a heading. An empty heading
// gives every line. Empty when no line is the heading.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& heading);

// The cells of each row, trimmed, of the first table in lines whose header row starts with these
// cells ({"Number", "Meaning"} finds "| Number | Meaning |"); the rows are the lines that start
// with '|' after the header and its separator row. Empty when no table has that header.
std::vector<Row> tableRows(const std::vector<std::string>& lines, const Row& header);

// The items of a cell that lists several parted by commas, trimmed, with no empty ones.
Row cellItems(const std::string& cell);

// tableRows of the section under heading of a document file.
std::vector<Row> tableRows(const std::filesystem::path& document, const std::string& heading,
                           const Row& header);

}  // namespace quibex::markdown
