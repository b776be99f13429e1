#include "version_list/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quibex {
namespace {

// Every byte value three times over, in an order that puts each kind of byte beside every other.
std::string everyByte() {
  std::string block;
  for (int i = 0; i < 3 * 256; ++i) block.push_back(static_cast<char>(i * 97 % 256));
  return block;
}

// The three bytes that end an unquoted item, their neighbours, and the same with the top bit set,
// mixed so that several often share a word.
std::string nearMisses() {
  const std::string kinds("a,\r\n\x2B\x2D\x0C\x0E\x09\x0B\xAC\x8D\x8A\x00", 14);
  std::string block;
  for (std::size_t i = 0; i < 300; ++i) block.push_back(kinds[(i * 7 + i / 13) % kinds.size()]);
  return block;
}

// The end of an unquoted item, found 8 bytes at a time (and 16 where the machine has vectors), is
// the first comma or line end from any place a scan starts on, to any place the block ends.
TEST(UnquotedItemEnd, IsTheFirstCommaOrLineEnd) {
  for (const std::string& block : {everyByte(), nearMisses()}) {
    const char* begin = block.data();
    for (std::size_t from = 0; from <= 300; ++from) {
      for (std::size_t to = from; to <= 300; ++to) {
        std::size_t expected = from;
        while (expected != to && block[expected] != ',' && block[expected] != '\r' &&
               block[expected] != '\n') {
          ++expected;
        }
        ASSERT_EQ(findUnquotedItemEndByWords(begin + from, begin + to) - begin, expected)
            << from << " to " << to;
#if defined(__SSE2__)
        ASSERT_EQ(findUnquotedItemEndByVectors(begin + from, begin + to) - begin, expected)
            << from << " to " << to;
#endif
      }
    }
  }
}

// The breaks, found 64 bytes at a time by words (and by vectors where the machine has them),
// are exactly the bytes that break plain text, from any place a scan starts on.
TEST(PlainTextBreaks, AreTheBytesThatBreakPlainText) {
  const std::string block = everyByte();
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const auto byte = static_cast<unsigned char>(block[i]);
    if (byte <= ',' || byte >= 0x80) expected.push_back(i);
  }
  for (std::size_t at = 0; at + 64 <= block.size(); ++at) {
    std::uint64_t bits = 0;
    for (const std::size_t i : expected) {
      if (i >= at && i < at + 64) bits |= std::uint64_t{1} << (i - at);
    }
    ASSERT_EQ(plainTextBreaksByWords(block.data() + at), bits) << "at " << at;
#if defined(__SSE2__)
    ASSERT_EQ(plainTextBreaksByVectors(block.data() + at), bits) << "at " << at;
#endif
  }
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64},
                                 std::size_t{65}, std::size_t{200}, block.size()}) {
    for (std::size_t from = 0; from <= size; ++from) {
      PlainTextBreaks breaks(block.data(), block.data() + size);
      if (from != 0) breaks.restartAt(block.data() + from);
      std::vector<std::size_t> found;
      for (const char* b = breaks.next(); b != block.data() + size; b = breaks.next()) {
        found.push_back(static_cast<std::size_t>(b - block.data()));
      }
      std::vector<std::size_t> wanted;
      for (const std::size_t i : expected) {
        if (i >= from && i < size) wanted.push_back(i);
      }
      ASSERT_EQ(found, wanted) << "size " << size << ", from " << from;
      ASSERT_EQ(breaks.next(), block.data() + size) << "size " << size << ", from " << from;
    }
  }
}

}  // namespace
}  // namespace quibex
