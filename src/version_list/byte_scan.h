// Byte scanners over the raw list, shared by the item rules and the pass over other
// applications' records.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quibex {

inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Item text is mostly letters, digits and dots, all above the comma: one comparison rules them
// out before the three bytes that end an unquoted item are told apart.
inline bool endsUnquotedItem(char c) {
  return static_cast<unsigned char>(c) <= ',' && (c == ',' || isLineEnd(c));
}

// Blanks, quotation marks, commas and line ends all lie at or below the comma.
inline bool startsPlainItem(char c) { return static_cast<unsigned char>(c) > ','; }

// The eight bytes from at, the first in the lowest byte whatever the machine's order.
inline std::uint64_t littleEndianWord(const char* at) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, at, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(at[i]);
  }
  return word;
}

// The top bit of each byte of word set where the byte is zero, and only there: adding 0x7F to
// its low seven bits sets the top bit of each byte that has any of them set, and carries into no
// other byte.
inline std::uint64_t zeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
  return ~(((word & kLowBits) + kLowBits) | word) & ~kLowBits;
}

// The first byte from next on that ends an unquoted item, or end; any machine. Eight bytes at a
// time are compared with each of the three, the first of them flagged by the lowest flag.
inline const char* findUnquotedItemEndByWords(const char* next, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  while (end - next >= 8) {
    const std::uint64_t word = littleEndianWord(next);
    const std::uint64_t flags = zeroBytes(word ^ kOnes * ',') | zeroBytes(word ^ kOnes * '\r') |
                                zeroBytes(word ^ kOnes * '\n');
    if (flags != 0) return next + std::countr_zero(flags) / 8;
    next += 8;
  }
  while (next != end && !endsUnquotedItem(*next)) ++next;
  return next;
}

#if defined(__SSE2__)
// The same with SSE2, 16 bytes at a time.
inline const char* findUnquotedItemEndByVectors(const char* next, const char* end) {
  const __m128i commas = _mm_set1_epi8(',');
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
  while (end - next >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, commas),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, crs),
                                                   _mm_cmpeq_epi8(bytes, lfs)));
    const int flags = _mm_movemask_epi8(ends);
    if (flags != 0) return next + std::countr_zero(static_cast<unsigned>(flags));
    next += 16;
  }
  return findUnquotedItemEndByWords(next, end);
}
#endif

// The first byte from next on that ends an unquoted item, or end.
inline const char* findUnquotedItemEnd(const char* next, const char* end) {
#if defined(__SSE2__)
  return findUnquotedItemEndByVectors(next, end);
#else
  return findUnquotedItemEndByWords(next, end);
#endif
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

// The bytes that break a run of plain item text: every byte at or below the comma (blanks,
// quotation marks, commas, line ends, control characters) and every byte beyond ASCII. Read as
// signed, these are exactly the bytes below the one after the comma. Between two of them lie only
// ASCII bytes above the comma: the letters, digits, dots and dashes that most records are made of.
inline bool breaksPlainText(char c) { return static_cast<signed char>(c) <= ','; }

// One bit for each of the 64 bytes from at, bit i for at[i], set where the byte breaks plain
// text; any machine. Each word of eight flags its breaks in their top bits: with the top bit of
// each byte set before the byte after the comma is subtracted, no byte borrows from the next, and
// those that stay below it are flagged, as are those whose own top bit is set. One
// multiplication then gathers the eight flags into eight bits.
inline std::uint64_t plainTextBreaksByWords(const char* at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  // Byte k's flag, moved to bit 8k, reaches bit 56 + k through the factor's byte 7 - k alone,
  // and no two flags' products meet, so nothing carries.
  constexpr std::uint64_t kGather = 0x0102040810204080;
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; i += 8) {
    const std::uint64_t word = littleEndianWord(at + i);
    const std::uint64_t flags = (~((word | kTopBits) - kOnes * (',' + 1)) | word) & kTopBits;
    bits |= ((flags >> 7) * kGather >> 56) << i;
  }
  return bits;
}

#if defined(__SSE2__)
// The same with SSE2, which every x86-64 machine has: 16 bytes compared, as signed, in one
// instruction.
inline std::uint64_t plainTextBreaksByVectors(const char* at) {
  const __m128i firstPlain = _mm_set1_epi8(',' + 1);
  auto flags = [&](int i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
    const int sixteen = _mm_movemask_epi8(_mm_cmplt_epi8(bytes, firstPlain));
    return static_cast<std::uint64_t>(static_cast<unsigned>(sixteen)) << i;
  };
  return flags(0) | flags(16) | flags(32) | flags(48);
}
#endif

// The breaks of the 64 bytes from at, by vectors where the build has them.
inline std::uint64_t plainTextBreaks64(const char* at) {
#if defined(__SSE2__)
  return plainTextBreaksByVectors(at);
#else
  return plainTextBreaksByWords(at);
#endif
}

// Hands out the bytes of a block that break plain text, in order, finding them 64 at a time.
class PlainTextBreaks {
 public:
  PlainTextBreaks(const char* begin, const char* end)
      : begin_(begin), size_(static_cast<std::size_t>(end - begin)) {
    restartAt(begin);
  }

  // Forgets every break before from; the next one handed out is the first at or after it.
  void restartAt(const char* from) {
    const auto offset = static_cast<std::size_t>(from - begin_);
    chunk_ = offset - offset % 64;
    load();
    bits_ &= ~std::uint64_t{0} << (offset - chunk_);
  }

  // The next break not yet handed out, or the end of the block.
  const char* next() {
    while (bits_ == 0) {
      if (size_ - chunk_ <= 64) return begin_ + size_;
      chunk_ += 64;
      load();
    }
    const char* found = begin_ + chunk_ + std::countr_zero(bits_);
    bits_ &= bits_ - 1;
    return found;
  }

 private:
  void load() {
    const char* at = begin_ + chunk_;
    const std::size_t left = size_ - chunk_;
    if (left >= 64) {
      bits_ = plainTextBreaks64(at);
      return;
    }
    bits_ = 0;
    for (std::size_t i = 0; i < left; ++i) {
      if (breaksPlainText(at[i])) bits_ |= std::uint64_t{1} << i;
    }
  }

  const char* begin_;
  std::size_t size_;
  // Where the 64 bytes whose breaks are in bits_ start, from begin_.
  std::size_t chunk_ = 0;
  std::uint64_t bits_ = 0;
};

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
