// Character set conversion with iconv, and the platform's decoding of the list in the locale's
// character set.
#include "platform/posix/text_encoding.h"

#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system_error.h"

namespace quibex {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// iconv_open signals failure with (iconv_t)-1 and errno set. An unknown character set name
// therefore becomes whatever failure that errno maps to.
iconv_t openConversion(const char* to, const char* from) {
  const iconv_t conversion = iconv_open(to, from);
  if (conversion == reinterpret_cast<iconv_t>(-1)) {
    raiseSystemFailure("opening a character set conversion", errno);
  }
  return conversion;
}

}  // namespace

LocaleEncoding::LocaleEncoding() : LocaleEncoding(localeCharacterSet()) {}

// If the second conversion fails to open, the first is closed before the rethrow. Otherwise no
// destructor would run for it.
LocaleEncoding::LocaleEncoding(const char* characterSet) {
  toUtf16_ = openConversion("UTF-16LE", characterSet);
  try {
    fromUtf16_ = openConversion(characterSet, "UTF-16LE");
  } catch (...) {
    iconv_close(toUtf16_);
    throw;
  }
}

// The result depends on LC_CTYPE, which main sets before the platform, and so this encoding, is
// built.
const char* localeCharacterSet() { return nl_langinfo(CODESET); }

LocaleEncoding::~LocaleEncoding() {
  iconv_close(toUtf16_);
  iconv_close(fromUtf16_);
}

std::u16string LocaleEncoding::decode(std::string_view bytes) {
  std::u16string text;
  // Resetting the shift state keeps the state left by an earlier call from changing this call's
  // output.
  iconv(toUtf16_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  // Every input byte yields at most one UTF-16 code unit, or a surrogate pair for four bytes.
  std::string out(2 * bytes.size() + 4, '\0');
  char* outStart = out.data();
  char* outNext = outStart;
  std::size_t outLeft = out.size();
  // The output bytes are paired little-endian into code units. The bytes 0x41 0x00 become u'A'. An
  // odd trailing byte is never formed, because UTF-16LE output is whole units.
  auto flushOut = [&] {
    for (char* p = outStart; p + 1 < outNext; p += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                           static_cast<unsigned char>(p[1]) << 8));
    }
    outNext = outStart;
    outLeft = out.size();
  };
  while (inLeft > 0) {
    // Any result other than -1 means the whole input was converted, so the loop ends and the final
    // flush collects the output.
    if (iconv(toUtf16_, &in, &inLeft, &outNext, &outLeft) != static_cast<std::size_t>(-1)) break;
    flushOut();
    // When the output is full, it has just been flushed and conversion resumes where it stopped.
    if (errno == E2BIG) continue;
    // An invalid byte, or an incomplete character at the end: replace one byte and go on.
    text.push_back(kReplacement);
    ++in;
    --inLeft;
    iconv(toUtf16_, nullptr, nullptr, nullptr, nullptr);
  }
  flushOut();
  return text;
}

std::string LocaleEncoding::encode(std::u16string_view text) {
  std::string result;
  iconv(fromUtf16_, nullptr, nullptr, nullptr, nullptr);
  // Each character is converted on its own, so one that cannot be encoded becomes a single '?' and
  // the rest still convert.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit[2] = {text[i], 0};
    std::size_t units = 1;
    // A high surrogate followed by a low one is passed as a pair. A lone surrogate is passed
    // alone, fails, and becomes '?'.
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      unit[1] = text[++i];
      units = 2;
    }
    char in[4];
    for (std::size_t k = 0; k < units; ++k) {
      in[2 * k] = static_cast<char>(unit[k] & 0xFF);
      in[2 * k + 1] = static_cast<char>(unit[k] >> 8);
    }
    char* inNext = in;
    std::size_t inLeft = 2 * units;
    char out[16];
    char* outNext = out;
    std::size_t outLeft = sizeof out;
    if (iconv(fromUtf16_, &inNext, &inLeft, &outNext, &outLeft) == static_cast<std::size_t>(-1)) {
      result.push_back('?');
      iconv(fromUtf16_, nullptr, nullptr, nullptr, nullptr);
    } else {
      result.append(out, outNext);
    }
  }
  return result;
}

std::u16string PosixPlatform::decodeCodePage(std::string_view bytes) {
  return encoding_.decode(bytes);
}

}  // namespace quibex
