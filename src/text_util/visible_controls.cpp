// Control characters made visible.
#include "text_util/visible_controls.h"

#include "text_util/ascii_text.h"

namespace quibex {

namespace {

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
    default:
      // Other controls get four uppercase hex digits: ESC gives <U+001B>, the line separator
      // <U+2028>.
      return u"<U+" + ascii(paddedDigits(c, Digits::UpperHex, 4)) + u">";
  }
}

}  // namespace

bool isControlCharacter(char16_t unit) {
  // The C0 range, DEL and the two Unicode separators; the C1 range and format characters pass
  // through.
  return unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029;
}

std::u16string withVisibleControls(std::u16string_view text) {
  std::u16string shown(text);
  for (char16_t& unit : shown) {
    // Replacement is one unit for one, so the result keeps the input's length and positions,
    // unlike visibleText's names.
    if (isControlCharacter(unit)) unit = u'\uFFFD';
  }
  return shown;
}

std::u16string visibleText(std::u16string_view text) {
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

}  // namespace quibex
