// The value of --code-page read alike on every system.
#include "list_checker/code_pages.h"

#include <cstdint>

#include "text_util/ascii_text.h"

namespace quibex {

std::optional<unsigned> windowsCodePageNumber(std::u16string_view given) {
  if (given.size() > 2 && (given[0] == u'C' || given[0] == u'c') &&
      (given[1] == u'P' || given[1] == u'p')) {
    given.remove_prefix(2);
  }
  // Windows numbers its code pages from 1 to 65535.
  const std::optional<std::uint64_t> number = readDecimal(given);
  if (!number || *number == 0 || *number > 65535) return std::nullopt;
  return static_cast<unsigned>(*number);
}

}  // namespace quibex
