// Conversions between UTF-16 and the character set of the user's locale.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace quibex {

// The character set of LC_CTYPE, fixed when the object is made. It stands in for the Windows
// ANSI code page: the version list and the command line arrive in it.
class LocaleEncoding {
 public:
  LocaleEncoding();
  // Another character set, by its iconv name, such as CP932. Raises when iconv knows no such set.
  explicit LocaleEncoding(const char* characterSet);
  ~LocaleEncoding();
  LocaleEncoding(const LocaleEncoding&) = delete;
  LocaleEncoding& operator=(const LocaleEncoding&) = delete;

  // Invalid bytes become U+FFFD and decoding goes on; characters outside the BMP become
  // surrogate pairs.
  std::u16string decode(std::string_view bytes);

  // Characters that the locale's character set cannot hold become '?'.
  std::string encode(std::u16string_view text);

 private:
  iconv_t toUtf16_;
  iconv_t fromUtf16_;
};

// The name of the locale's character set, as nl_langinfo gives it.
const char* localeCharacterSet();

}  // namespace quibex
