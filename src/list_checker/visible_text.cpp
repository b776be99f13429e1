// Showing control characters.
#include "list_checker/visible_text.h"

#include <cstdio>

namespace quibex {

namespace {

std::u16string ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

constexpr std::size_t kLongestShown = 60;

}  // namespace

std::u16string visibleText(const std::u16string& text) {
  std::u16string shown;
  for (const char16_t c : text) {
    if (c >= 0x20 && c != 0x7F) {
      shown.push_back(c);
    } else if (c == u'\r') {
      shown += u"<CR>";
    } else if (c == u'\n') {
      shown += u"<LF>";
    } else if (c == u'\t') {
      shown += u"<TAB>";
    } else if (c == 0) {
      shown += u"<NUL>";
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(c));
      shown += ascii(name);
    }
  }
  return shown;
}

std::u16string bracketed(const std::u16string& text) {
  if (text.size() <= kLongestShown) return u"[" + visibleText(text) + u"]";
  // A surrogate pair is kept whole.
  std::size_t kept = kLongestShown;
  if (text[kept - 1] >= 0xD800 && text[kept - 1] < 0xDC00) --kept;
  return u"[" + visibleText(text.substr(0, kept)) + u"\u2026]";
}

}  // namespace quibex
