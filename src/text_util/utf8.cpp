// Encoding UTF-16 as UTF-8, and strict decoding of UTF-8.
#include "text_util/utf8.h"

#include <optional>

namespace quibex {

namespace {

// Code points from 0x10000 on become a surrogate pair built from the 20 bits above 0x10000:
// U+1F600 gives 0xF600, so 0xD800 + 0x3D and 0xDC00 + 0x200, that is D83D DE00.
void appendUtf16(std::u16string& text, char32_t c) {
  if (c < 0x10000) {
    text.push_back(static_cast<char16_t>(c));
  } else {
    text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

// The character that bytes begin with, and its length; nullopt when they do not begin with a
// valid sequence.
std::optional<char32_t> firstCharacter(std::string_view bytes, std::size_t& length) {
  // Bytes are read as unsigned, so lead and continuation bytes compare above 0x7F.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  char32_t c = 0;
  char32_t smallest = 0;
  // The lead's top bits give the length and its remaining payload bits; a continuation byte
  // (10xxxxxx) or a lead above 0xF7 falls through to the nullopt below.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of bytes fails here, before any byte past the end is read.
  if (bytes.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (byte(i) & 0x3F);
  }
  const bool surrogate = c >= 0xD800 && c < 0xE000;
  // smallest rejects overlong forms: C0 80 decodes to 0, below 0x80, and F4 90 80 80 gives
  // 0x110000, past the top.
  if (c < smallest || c > 0x10FFFF || surrogate) return std::nullopt;
  return c;
}

}  // namespace

std::string encodeUtf8(std::u16string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      // A lone surrogate, a high one without a low after it or a low one on its own, is encoded as
      // U+FFFD.
      c = u'\uFFFD';
    }
    if (c < 0x80) {
      result.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      result.push_back(static_cast<char>(0xC0 | c >> 6));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      result.push_back(static_cast<char>(0xE0 | c >> 12));
      result.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      result.push_back(static_cast<char>(0xF0 | c >> 18));
      result.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return result;
}

std::u16string decodeUtf8(std::string_view bytes, bool& valid) {
  std::u16string text;
  valid = true;
  while (!bytes.empty()) {
    std::size_t length = 0;
    const std::optional<char32_t> c = firstCharacter(bytes, length);
    if (!c) {
      valid = false;
      // Only the failing lead byte is consumed, so the next byte is tried as a new start: E2 82 41
      // gives U+FFFD, U+FFFD, then A.
      length = 1;
    }
    appendUtf16(text, c.value_or(U'\uFFFD'));
    bytes.remove_prefix(length);
  }
  return text;
}

std::u16string decodeUtf8(std::string_view bytes) {
  bool valid = false;
  return decodeUtf8(bytes, valid);
}

}  // namespace quibex
