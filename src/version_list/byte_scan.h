// Byte scanners over the raw list, shared by the item rules and the pass over plain records.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quibex {

inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Item text is mostly letters, digits and dots, all above the comma: one comparison rules them
// out before the three bytes that end an unquoted item are told apart.
inline bool endsUnquotedItem(char c) {
  return static_cast<unsigned char>(c) <= ',' && (c == ',' || isLineEnd(c));
}

// Blanks, quotation marks, commas and line ends all lie at or below the comma.
inline bool startsPlainItem(char c) { return static_cast<unsigned char>(c) > ','; }

// The first byte from next on that ends an unquoted item, or end. Eight bytes at a time are
// tested for bytes at or below the comma, each such byte flagged by its top bit; setting the top
// bit before subtracting keeps one byte from borrowing from the next, so the flags are exact. On
// a little-endian machine the lowest flag is the first such byte.
inline const char* findUnquotedItemEnd(const char* next, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  while (end - next >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, next, sizeof word);
    std::uint64_t flags = ~((word | kTopBits) - kOnes * (',' + 1)) & ~word & kTopBits;
    if constexpr (std::endian::native == std::endian::little) {
      for (; flags != 0; flags &= flags - 1) {
        const int topBit = std::countr_zero(flags);
        if (endsUnquotedItem(static_cast<char>(word >> (topBit - 7)))) return next + topBit / 8;
      }
    } else if (flags != 0) {
      for (const char* c = next; c != next + 8; ++c) {
        if (endsUnquotedItem(*c)) return c;
      }
    }
    next += 8;
  }
  while (next != end && !endsUnquotedItem(*next)) ++next;
  return next;
}

inline const char* findQuotationMark(const char* next, const char* end) {
  const void* mark = std::memchr(next, '"', static_cast<std::size_t>(end - next));
  return mark ? static_cast<const char*>(mark) : end;
}

inline bool isAscii(std::string_view bytes) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    any |= word;
  }
  for (; i < bytes.size(); ++i) any |= static_cast<unsigned char>(bytes[i]);
  return (any & 0x8080808080808080) == 0;
}

// Whether each byte equals the code unit at its place: the comparison of ASCII bytes with a
// text, for a code page that keeps ASCII.
inline bool sameUnits(std::string_view bytes, std::u16string_view text) {
  if (bytes.size() != text.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) != text[i]) return false;
  }
  return true;
}

}  // namespace quibex
