// The constructs of a list that quibex reads otherwise than they look, each with its line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "list_checker/list_records.h"

namespace quibex {

struct ListWarning {
  std::size_t line;
  std::u16string text;
};

// In the order of their lines. codePage names the code page that the list was read in.
std::vector<ListWarning> findListWarnings(const ListRecords& list, const std::u16string& codePage);

}  // namespace quibex
