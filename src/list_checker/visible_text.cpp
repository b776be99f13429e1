// Items shown in brackets.
#include "list_checker/visible_text.h"

namespace quibex {

namespace {

constexpr std::size_t kLongestShown = 60;

}  // namespace

std::u16string bracketed(const std::u16string& text) {
  if (text.size() <= kLongestShown) return u"[" + visibleText(text) + u"]";
  // A surrogate pair is kept whole.
  std::size_t kept = kLongestShown;
  if (text[kept - 1] >= 0xD800 && text[kept - 1] < 0xDC00) --kept;
  return u"[" + visibleText(text.substr(0, kept)) + u"\u2026]";
}

}  // namespace quibex
