// What the raw bytes of a list say about the encoding it was saved in, gathered in one pass
// without keeping the bytes: a byte-order mark, the NULs of UTF-16, and whether the bytes are
// well-formed UTF-8 or code page 932 (Shift-JIS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quibex {

enum class ByteOrderMark { None, Utf8, Utf16LittleEndian, Utf16BigEndian };
enum class Utf16Order { None, LittleEndian, BigEndian };

class EncodingEvidence {
 public:
  // The list's bytes, in order, in pieces of any size.
  void take(std::string_view bytes);
  // The end of the list: a character that is still incomplete makes the bytes ill-formed.
  void finish();

  ByteOrderMark byteOrderMark() const { return mark_; }
  // UTF-16 without a mark: NULs in a good share of the bytes at the start, nearly all of them
  // in one of the two halves of the code units. Text saved in an 8-bit encoding holds no NULs.
  Utf16Order utf16WithoutMark() const;

  // The bytes after a UTF-8 mark, if there is one:
  bool beyondAscii() const { return beyondAscii_; }  // a byte of 0x80 or more
  bool wellFormedUtf8() const { return utf8_.wellFormed; }
  bool utf8BeyondTwoBytes() const { return utf8_.longSequence; }  // U+0800 and above
  bool wellFormedCp932() const { return cp932_.wellFormed; }

 private:
  struct Utf8Check {
    bool wellFormed = true;
    bool longSequence = false;
    int continuationsDue = 0;
    std::uint8_t lowest = 0x80;  // the range of the next continuation byte
    std::uint8_t highest = 0xBF;
    void take(std::uint8_t byte);
  };
  struct Cp932Check {
    bool wellFormed = true;
    bool trailDue = false;
    void take(std::uint8_t byte);
  };

  void settleMark();
  void examine(std::string_view bytes);

  std::string head_;  // the first bytes, until the mark is known
  bool markKnown_ = false;
  ByteOrderMark mark_ = ByteOrderMark::None;
  std::size_t position_ = 0;  // of the next byte, for the NULs' halves
  std::size_t sampled_ = 0;
  std::size_t nulsAtEven_ = 0;
  std::size_t nulsAtOdd_ = 0;
  bool beyondAscii_ = false;
  Utf8Check utf8_;
  Cp932Check cp932_;
};

}  // namespace quibex
