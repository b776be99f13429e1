// Showing control characters.
#include "list_checker/visible_text.h"

#include <cstdio>

#include "text_util/ascii_text.h"
#include "text_util/visible_controls.h"

namespace quibex {

namespace {

constexpr std::size_t kLongestShown = 60;

std::u16string controlName(char16_t c) {
  switch (c) {
    case u'\r':
      return u"<CR>";
    case u'\n':
      return u"<LF>";
    case u'\t':
      return u"<TAB>";
    case 0:
      return u"<NUL>";
    default: {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(c));
      return ascii(name);
    }
  }
}

}  // namespace

std::u16string visibleText(const std::u16string& text) {
  std::u16string shown;
  for (const char16_t c : text) {
    if (isControlCharacter(c)) {
      shown += controlName(c);
    } else {
      shown.push_back(c);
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
