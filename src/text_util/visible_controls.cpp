// Control characters made visible.
#include "text_util/visible_controls.h"

namespace quibex {

bool isControlCharacter(char16_t unit) {
  return unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029;
}

std::u16string withVisibleControls(std::u16string_view text) {
  std::u16string shown(text);
  for (char16_t& unit : shown) {
    if (isControlCharacter(unit)) unit = u'\uFFFD';
  }
  return shown;
}

}  // namespace quibex
