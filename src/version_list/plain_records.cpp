// The fast pass over other applications' plain records.
#include "version_list/plain_records.h"

#include "version_list/byte_scan.h"

namespace quibex {

std::size_t plainRecordsOfOthers(std::string_view block, std::u16string_view appId) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  const char* next = begin;
  for (;;) {
    const auto passed = static_cast<std::size_t>(next - begin);
    const char* identifier = next;
    if (identifier == end || !startsPlainItem(*identifier)) return passed;
    const char* comma = findUnquotedItemEnd(identifier, end);
    if (comma == end || *comma != ',' || comma[-1] == ' ') return passed;
    const std::string_view identifierBytes(identifier,
                                           static_cast<std::size_t>(comma - identifier));
    if (!isAscii(identifierBytes) || sameUnits(identifierBytes, appId)) return passed;
    const char* version = comma + 1;
    if (version == end || !startsPlainItem(*version)) return passed;
    const char* lineEnd = findUnquotedItemEnd(version, end);
    if (lineEnd == end || *lineEnd == ',') return passed;
    const char* after = lineEnd + 1;
    if (*lineEnd == '\r') {
      // A CR at the end of the block may be the first half of a CR LF.
      if (after == end) return passed;
      if (*after == '\n') ++after;
    }
    next = after;
  }
}

}  // namespace quibex
