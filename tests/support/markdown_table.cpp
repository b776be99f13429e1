// Sections and tables of Markdown documents, as the tests read them.
#include "support/markdown_table.h"

#include <sstream>

#include "support/test_file.h"

namespace quibex::markdown {

namespace {

// The level of a heading line ("## Title" is 2), or 0 for any other line.
std::size_t headingLevel(const std::string& line) {
  // The count of leading '#' characters is the level; a line with no hashes, only hashes, or
  // hashes not followed by a space gives 0, so "##Title" is not a heading.
  const std::size_t hashes = line.find_first_not_of('#');
  if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') return 0;
  return hashes;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // Only spaces are trimmed, not tabs; text of spaces alone gives an empty string.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "| a | b |" as {"a", "b"}.
Row cells(const std::string& line) {
  // Callers pass only lines starting with '|'. "| a | b |" becomes " a | b " and then splits into
  // "a" and "b".
  std::string inner = line.substr(1);
  if (inner.ends_with('|')) inner.pop_back();
  Row row;
  std::istringstream in(inner);
  for (std::string cell; std::getline(in, cell, '|');) row.push_back(trimmed(cell));
  return row;
}

bool startsWith(const Row& row, const Row& first) {
  if (row.size() < first.size()) return false;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (row[i] != first[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> documentLines(const std::filesystem::path& document) {
  std::vector<std::string> lines;
  // A missing or unreadable file reads as empty text and so gives no lines.
  std::istringstream in(readFile(document).value_or(""));
  for (std::string line; std::getline(in, line);) {
    // Dropping the carriage return lets lines from CRLF files match headings and cells exactly.
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> section(const std::vector<std::string>& lines,
                                 const std::string& heading) {
  if (heading.empty()) return lines;
  const std::size_t level = headingLevel(heading);
  std::vector<std::string> inside;
  bool found = false;
  bool inCode = false;
  for (const std::string& line : lines) {
    // The fence line flips the state before its level is taken, so neither fence line counts as a
    // heading.
    if (line.starts_with("```")) inCode = !inCode;
    const std::size_t lineLevel = inCode ? 0 : headingLevel(line);
    // Under "## A", a "### B" heading stays inside, while "## C" or "# D" ends the section.
    if (found && lineLevel != 0 && lineLevel <= level) break;
    if (found) inside.push_back(line);
    // found is set after the push, so the heading line itself is left out.
    found |= !inCode && line == heading;
  }
  return inside;
}

std::vector<Row> tableRows(const std::vector<std::string>& lines, const Row& header) {
  std::vector<Row> rows;
  std::size_t i = 0;
  while (i < lines.size() && !(lines[i].starts_with('|') && startsWith(cells(lines[i]), header))) {
    ++i;
  }
  // Adding 2 skips the header and separator rows: a header at index 3 gives rows from index 5.
  // With no match, i is already past the end, and nothing is added.
  for (i += 2; i < lines.size() && lines[i].starts_with('|'); ++i) rows.push_back(cells(lines[i]));
  return rows;
}

Row cellItems(const std::string& cell) {
  Row items;
  std::istringstream in(cell);
  for (std::string item; std::getline(in, item, ',');) {
    if (!trimmed(item).empty()) items.push_back(trimmed(item));
  }
  return items;
}

std::vector<Row> tableRows(const std::filesystem::path& document, const std::string& heading,
                           const Row& header) {
  return tableRows(section(documentLines(document), heading), header);
}

}  // namespace quibex::markdown
