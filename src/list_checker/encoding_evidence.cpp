// Telling encodings apart by their bytes.
#include "list_checker/encoding_evidence.h"

#include <algorithm>

namespace quibex {

namespace {

// The NULs of UTF-16 are counted in the first bytes only: enough to be sure, and a long list
// costs nothing more.
constexpr std::size_t kSampled = 4096;
// UTF-16 of ASCII text has a NUL in every other byte; of Japanese text with ASCII commas and line
// ends, still one in every few. A character such as U+4E00 puts a NUL in the other half now and
// then.
constexpr std::size_t kShareOfNuls = 8;
constexpr std::size_t kStrayNulsAllowed = 16;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

}  // namespace

void EncodingEvidence::Utf8Check::take(std::uint8_t byte) {
  if (continuationsDue > 0) {
    if (byte < lowest || byte > highest) {
      wellFormed = false;
      continuationsDue = 0;
      take(byte);
      return;
    }
    lowest = 0x80;
    highest = 0xBF;
    --continuationsDue;
    return;
  }
  if (byte < 0x80) return;
  // The first continuation byte's range rules out overlong forms, surrogates and code points
  // past U+10FFFF.
  if (byte >= 0xC2 && byte <= 0xDF) {
    continuationsDue = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    continuationsDue = 2;
    longSequence = true;
    if (byte == 0xE0) lowest = 0xA0;
    if (byte == 0xED) highest = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    continuationsDue = 3;
    longSequence = true;
    if (byte == 0xF0) lowest = 0x90;
    if (byte == 0xF4) highest = 0x8F;
  } else {
    wellFormed = false;
  }
}

// Code page 932: ASCII, half-width katakana A1-DF in one byte, and two-byte characters whose
// first byte is 81-9F or E0-FC and whose second is 40-7E or 80-FC. 80, A0 and FD-FF start none.
void EncodingEvidence::Cp932Check::take(std::uint8_t byte) {
  if (trailDue) {
    trailDue = false;
    if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC)) return;
    wellFormed = false;
  }
  if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) return;
  if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
    trailDue = true;
  } else {
    wellFormed = false;
  }
}

void EncodingEvidence::take(std::string_view bytes) {
  if (markKnown_) {
    examine(bytes);
    return;
  }
  head_.append(bytes);
  if (head_.size() >= kUtf8Mark.size()) settleMark();
}

void EncodingEvidence::finish() {
  if (!markKnown_) settleMark();
  if (utf8_.continuationsDue > 0) utf8_.wellFormed = false;
  if (cp932_.trailDue) cp932_.wellFormed = false;
}

void EncodingEvidence::settleMark() {
  markKnown_ = true;
  std::string head;
  head.swap(head_);
  std::string_view rest = head;
  if (rest.starts_with(kUtf8Mark)) {
    mark_ = ByteOrderMark::Utf8;
    // The rest is judged on its own: the mark is a trap of its own.
    position_ = kUtf8Mark.size();
    rest.remove_prefix(kUtf8Mark.size());
  } else if (rest.starts_with(kUtf16LittleEndianMark)) {
    mark_ = ByteOrderMark::Utf16LittleEndian;
  } else if (rest.starts_with(kUtf16BigEndianMark)) {
    mark_ = ByteOrderMark::Utf16BigEndian;
  }
  examine(rest);
}

void EncodingEvidence::examine(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (sampled_ < kSampled) {
      ++sampled_;
      if (byte == 0) ++(position_ % 2 == 0 ? nulsAtEven_ : nulsAtOdd_);
    }
    ++position_;
    if (byte >= 0x80) beyondAscii_ = true;
    utf8_.take(byte);
    cp932_.take(byte);
  }
}

Utf16Order EncodingEvidence::utf16WithoutMark() const {
  if (mark_ != ByteOrderMark::None) return Utf16Order::None;
  const std::size_t enough = std::max<std::size_t>(2, sampled_ / kShareOfNuls);
  // In little-endian order the NUL is the second byte of an ASCII character's code unit.
  if (nulsAtOdd_ >= enough && nulsAtEven_ * kStrayNulsAllowed <= nulsAtOdd_) {
    return Utf16Order::LittleEndian;
  }
  if (nulsAtEven_ >= enough && nulsAtOdd_ * kStrayNulsAllowed <= nulsAtEven_) {
    return Utf16Order::BigEndian;
  }
  return Utf16Order::None;
}

}  // namespace quibex
