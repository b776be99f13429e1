// Fuzz target for the POSIX layer's character set conversion in a UTF-8 locale: arbitrary bytes
// decoded as the list's items are, and arbitrary UTF-16 encoded as names and arguments are,
// held against a strict UTF-8 model.
//
// Input layout: byte 0 even: the rest is bytes to decode; odd: the rest is UTF-16 code units,
// two bytes each, little-endian, to encode.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/text_encoding.h"

namespace {

void expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "locale_decode_fuzzer: %s\n", what);
  std::abort();
}

bool isSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// Strict UTF-8, one character at a time: the shortest form only, no surrogates, nothing past
// U+10FFFF. Invalid or cut-off sequences give nullopt and a length of 1, so that a caller that
// replaces them goes on with the next byte.
std::optional<char32_t> decodeOne(std::string_view bytes, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  length = 1;
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead;
  std::size_t count = 0;
  char32_t c = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    count = 2, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < count) return std::nullopt;
  for (std::size_t i = 1; i < count; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (byte(i) & 0x3F);
  }
  if (c < smallest || c > 0x10FFFF || isSurrogate(c)) return std::nullopt;
  length = count;
  return c;
}

void appendUtf16(std::u16string& text, char32_t c) {
  if (c < 0x10000) {
    text.push_back(static_cast<char16_t>(c));
  } else {
    text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

// The decoding the list's reader relies on: every invalid byte becomes U+FFFD on its own.
std::u16string modelDecode(std::string_view bytes, bool& valid) {
  std::u16string text;
  valid = true;
  while (!bytes.empty()) {
    std::size_t length = 0;
    const std::optional<char32_t> c = decodeOne(bytes, length);
    if (!c) valid = false;
    appendUtf16(text, c.value_or(U'\uFFFD'));
    bytes.remove_prefix(length);
  }
  return text;
}

bool holdsLoneSurrogate(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xDC00 && unit < 0xE000) return true;
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000) return true;
      ++i;
    }
  }
  return false;
}

// What encoding must give back when decoded: the text with each lone surrogate as '?'.
std::u16string withLoneSurrogatesAsQuestionMarks(const std::u16string& text) {
  std::u16string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      result.push_back(unit);
      result.push_back(text[++i]);
    } else {
      result.push_back(isSurrogate(unit) ? u'?' : unit);
    }
  }
  return result;
}

quibex::LocaleEncoding& encoding() {
  static quibex::LocaleEncoding utf8 = [] {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
      std::fprintf(stderr, "locale_decode_fuzzer: the locale C.UTF-8 is missing\n");
      std::abort();
    }
    return quibex::LocaleEncoding();
  }();
  return utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  if (data[0] % 2 == 0) {
    const std::u16string decoded = encoding().decode(rest);
    bool valid = false;
    const std::u16string expected = modelDecode(rest, valid);
    expect(decoded.size() <= rest.size(), "more code units than bytes");
    expect(!holdsLoneSurrogate(decoded), "decoding made a lone surrogate");
    expect(decoded == expected, "decoding differs from the strict UTF-8 model");
    if (valid) {
      expect(quibex::toUtf8(decoded) == rest, "valid UTF-8 does not come back from toUtf8");
      expect(encoding().encode(decoded) == rest, "valid UTF-8 does not come back from encode");
    }
    return 0;
  }

  std::u16string text;
  for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(rest[i]) |
                                         static_cast<unsigned char>(rest[i + 1]) << 8));
  }
  const std::string encoded = encoding().encode(text);
  bool valid = false;
  const std::u16string back = modelDecode(encoded, valid);
  expect(valid, "encoding made invalid UTF-8");
  expect(back == withLoneSurrogatesAsQuestionMarks(text), "encoding lost or changed a character");
  if (!holdsLoneSurrogate(text)) {
    expect(quibex::toUtf8(text) == encoded, "toUtf8 and encode disagree");
  }
  return 0;
}
