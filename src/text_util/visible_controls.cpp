// Control characters made visible.
#include "text_util/visible_controls.h"

namespace quibex {

namespace {

bool isControl(char16_t unit) {
  return unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029;
}

}  // namespace

std::u16string withVisibleControls(std::u16string_view text) {
  std::u16string shown(text);
  for (char16_t& unit : shown) {
    if (isControl(unit)) unit = u'\uFFFD';
  }
  return shown;
}

}  // namespace quibex
