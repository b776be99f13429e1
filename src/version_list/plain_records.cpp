// The fast pass over other applications' records.
#include "version_list/plain_records.h"

#include "version_list/byte_scan.h"

namespace quibex {

namespace {

// The end of the plain record of another application at identifier, or nullptr when the bytes
// there are not one: each of the record's rules tested byte by byte.
const char* plainRecordEnd(const char* identifier, const char* end, std::u16string_view appId) {
  if (identifier == end || !startsPlainItem(*identifier)) return nullptr;
  const char* comma = findUnquotedItemEnd(identifier, end);
  if (comma == end || *comma != ',' || comma[-1] == ' ') return nullptr;
  const std::string_view identifierBytes(identifier, static_cast<std::size_t>(comma - identifier));
  if (!isAscii(identifierBytes) || sameUnits(identifierBytes, appId)) return nullptr;
  const char* version = comma + 1;
  if (version == end || !startsPlainItem(*version)) return nullptr;
  const char* lineEnd = findUnquotedItemEnd(version, end);
  if (lineEnd == end || *lineEnd == ',') return nullptr;
  const char* after = lineEnd + 1;
  if (*lineEnd == '\r') {
    // A CR at the end of the block may be the first half of a CR LF.
    if (after == end) return nullptr;
    if (*after == '\n') ++after;
  }
  return after;
}

// The item that starts at item, up to the byte that closes it (a comma, a line end or the end of
// the block); a quoted item also holds what stands after its closing mark, which the item rules
// drop. The text of the item is put in text: for a quoted one the bytes between its marks, for
// another its bytes without their trailing blanks. Returns end when the block ends first.
const char* itemClose(const char* item, const char* end, std::string_view& text) {
  if (*item != '"') {
    const char* close = findUnquotedItemEnd(item, end);
    const char* last = close;
    while (last != item && last[-1] == ' ') --last;
    text = std::string_view(item, static_cast<std::size_t>(last - item));
    return close;
  }
  const char* mark = findQuotationMark(item + 1, end);
  if (mark == end) return end;
  text = std::string_view(item + 1, static_cast<std::size_t>(mark - item - 1));
  return findUnquotedItemEnd(mark + 1, end);
}

}  // namespace

// Most records are found by their breaks alone: in App000123,4.5.67 CR LF the first break is the
// comma and the next the CR, and nothing between them needs a look. Where the breaks show
// anything else, the record's rules are tested byte by byte, and the breaks taken up again
// after it.
std::size_t plainRecordsOfOthers(std::string_view block, std::u16string_view appId) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  PlainTextBreaks breaks(begin, end);
  const char* record = begin;
  for (;;) {
    const auto passed = static_cast<std::size_t>(record - begin);
    const char* comma = breaks.next();
    if (comma == record || comma == end || *comma != ',') {
      record = plainRecordEnd(record, end, appId);
      if (record == nullptr) return passed;
      breaks.restartAt(record);
      continue;
    }
    // No byte before the comma breaks plain text, so the identifier is ASCII with no blank.
    const std::string_view identifier(record, static_cast<std::size_t>(comma - record));
    if (sameUnits(identifier, appId)) return passed;
    // The version may hold breaks of its own (blanks, bytes beyond ASCII) but not start with a
    // blank, a quotation mark or an item's end.
    const char* const version = comma + 1;
    const char* lineEnd = breaks.next();
    if (lineEnd == version && (version == end || !startsPlainItem(*version))) return passed;
    for (;; lineEnd = breaks.next()) {
      if (lineEnd == end) return passed;
      const char c = *lineEnd;
      if (c == '\n') {
        record = lineEnd + 1;
        break;
      }
      if (c == '\r') {
        record = lineEnd + 1;
        if (record == end) return passed;
        if (*record == '\n') {
          // The LF is the next break.
          breaks.next();
          ++record;
        }
        break;
      }
      if (c == ',') return passed;
    }
  }
}

std::size_t recordOfOther(std::string_view block, std::u16string_view appId) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  const char* next = begin;
  while (next != end && (*next == ' ' || isLineEnd(*next))) ++next;
  if (next == end) return 0;
  std::string_view identifier;
  next = itemClose(next, end, identifier);
  if (next == end || *next != ',') return 0;
  if (!isAscii(identifier) || sameUnits(identifier, appId)) return 0;
  ++next;
  while (next != end && *next == ' ') ++next;
  if (next == end) return 0;
  std::string_view version;
  next = itemClose(next, end, version);
  if (next == end || *next == ',') return 0;
  const char* after = next + 1;
  if (*next == '\r') {
    if (after == end) return 0;
    if (*after == '\n') ++after;
  }
  return static_cast<std::size_t>(after - begin);
}

std::size_t recordsOfOthers(std::string_view block, std::u16string_view appId) {
  std::size_t passed = 0;
  for (;;) {
    passed += plainRecordsOfOthers(block.substr(passed), appId);
    const std::size_t other = recordOfOther(block.substr(passed), appId);
    if (other == 0) return passed;
    passed += other;
  }
}

}  // namespace quibex
