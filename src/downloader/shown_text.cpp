// Server texts with their control characters named.
#include "downloader/shown_text.h"

#include <optional>

#include "text_util/utf8.h"
#include "text_util/visible_controls.h"

namespace quibex::downloader {

namespace {

// The control character at the front of text, with its length in bytes; none for any other.
struct Control {
  char16_t unit;
  std::size_t length;
};

std::optional<Control> controlAt(std::string_view text) {
  const auto first = static_cast<unsigned char>(text.front());
  if (first < 0x80) {
    if (isControlCharacter(first)) return Control{first, 1};
    return std::nullopt;
  }
  // The line and paragraph separators, U+2028 and U+2029, are the only control characters
  // outside ASCII.
  if (text.starts_with("\xE2\x80\xA8")) return Control{u'\u2028', 3};
  if (text.starts_with("\xE2\x80\xA9")) return Control{u'\u2029', 3};
  return std::nullopt;
}

}  // namespace

std::string visibleServerText(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    if (const std::optional<Control> control = controlAt(text)) {
      shown += encodeUtf8(visibleText(std::u16string(1, control->unit)));
      text.remove_prefix(control->length);
    } else {
      shown.push_back(text.front());
      text.remove_prefix(1);
    }
  }
  return shown;
}

}  // namespace quibex::downloader
