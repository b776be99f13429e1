// The field splitter.
#include "text_util/split_fields.h"

#include <cstddef>

namespace quibex {

void SplitFields(const std::int16_t& count, const std::u16string& text,
                 const std::u16string& delimiter, std::vector<std::u16string>& fields,
                 std::int16_t& failed) {
  if (count < 1 || text.empty() || delimiter.empty() ||
      fields.size() < static_cast<std::size_t>(count) + 1) {
    failed = 1;
    return;
  }
  failed = 0;

  // Lengths, positions and the field index are wider than the 16-bit count: a command line may
  // be far longer than 32,767 code units and must still be split rather than end the program,
  // and the index must be able to pass the largest count by one.
  const std::u16string working = text + delimiter;
  const std::size_t step = delimiter.size();
  std::size_t nextField = 1;
  const auto wanted = static_cast<std::size_t>(count);
  std::u16string token;
  for (std::size_t position = 0; position < working.size(); position += step) {
    const std::u16string_view chunk = std::u16string_view(working).substr(position, step);
    if (chunk != delimiter) {
      token.append(chunk);
      continue;
    }
    if (token.empty()) continue;
    fields[nextField] = token;
    ++nextField;
    if (nextField > wanted) break;
    token.clear();
  }
  if (nextField - 1 != wanted) failed = 1;
}

}  // namespace quibex
