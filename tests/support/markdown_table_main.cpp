// markdown_table DOCUMENT HEADING HEADER_CELL...
// Prints the rows of the table that markdown_table.h finds in DOCUMENT under HEADING ("" for the
// whole document) by the first cells of its header row, one row a line, its cells parted by tabs,
// for the checks written in CMake. Exits with 1 when there is no such table.
#include <cstdio>
#include <iostream>

#include "support/markdown_table.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DOCUMENT HEADING HEADER_CELL...\n", argv[0]);
    return 2;
  }
  const quibex::markdown::Row header(argv + 3, argv + argc);
  const auto rows = quibex::markdown::tableRows(argv[1], argv[2], header);
  for (const quibex::markdown::Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) std::cout << (i ? "\t" : "") << row[i];
    std::cout << '\n';
  }
  return rows.empty() ? 1 : 0;
}
