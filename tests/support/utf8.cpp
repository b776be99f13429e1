// The tests' strict UTF-8 decoder, written apart from the program's conversions so that it can
// serve as their model.
#include "support/utf8.h"

#include <optional>

#include "platform/posix/text_encoding.h"

namespace quibex {

namespace {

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
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  char32_t c = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (byte(i) & 0x3F);
  }
  const bool surrogate = c >= 0xD800 && c < 0xE000;
  if (c < smallest || c > 0x10FFFF || surrogate) return std::nullopt;
  return c;
}

}  // namespace

std::u16string decodeUtf8(std::string_view bytes, bool& valid) {
  std::u16string text;
  valid = true;
  while (!bytes.empty()) {
    std::size_t length = 0;
    const std::optional<char32_t> c = firstCharacter(bytes, length);
    if (!c) {
      valid = false;
      length = 1;
    }
    appendUtf16(text, c.value_or(U'\uFFFD'));
    bytes.remove_prefix(length);
  }
  return text;
}

std::u16string utf16(std::string_view utf8) {
  bool valid = false;
  return decodeUtf8(utf8, valid);
}

std::string utf8(std::u16string_view text) { return toUtf8(text); }

}  // namespace quibex
