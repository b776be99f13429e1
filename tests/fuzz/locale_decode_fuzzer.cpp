// Fuzz target for the POSIX layer's character set conversion in a UTF-8 locale: arbitrary bytes
// decoded as the list's items are, and arbitrary UTF-16 encoded as names and arguments are,
// held against the core's strict UTF-8 (text_util/utf8.h), which decodes every invalid byte to
// U+FFFD on its own as the list's reader relies on.
//
// Input layout: byte 0 even: the rest is bytes to decode; odd: the rest is UTF-16 code units,
// two bytes each, little-endian, to encode.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/text_encoding.h"
#include "text_util/utf8.h"

namespace {

void expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "locale_decode_fuzzer: %s\n", what);
  std::abort();
}

bool isSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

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
    const std::u16string expected = quibex::decodeUtf8(rest, valid);
    expect(decoded.size() <= rest.size(), "more code units than bytes");
    expect(!holdsLoneSurrogate(decoded), "decoding made a lone surrogate");
    expect(decoded == expected, "decoding differs from the strict UTF-8 model");
    if (valid) {
      expect(quibex::encodeUtf8(decoded) == rest, "valid UTF-8 does not come back from encodeUtf8");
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
  const std::u16string back = quibex::decodeUtf8(encoded, valid);
  expect(valid, "encoding made invalid UTF-8");
  expect(back == withLoneSurrogatesAsQuestionMarks(text), "encoding lost or changed a character");
  if (!holdsLoneSurrogate(text)) {
    expect(quibex::encodeUtf8(text) == encoded, "encodeUtf8 and encode disagree");
  }
  return 0;
}
