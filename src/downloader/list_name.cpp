// The list names the downloader accepts, and its temporary names.
#include "downloader/list_name.h"

#include <array>

#include "text_util/ascii_text.h"
#include "text_util/visible_controls.h"

namespace quibex::downloader {

namespace {

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool equalsIgnoringCase(std::u16string_view text, std::u16string_view upperCase) {
  if (text.size() != upperCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upper(text[i]) != upperCase[i]) return false;
  }
  return true;
}

// The digits that make COM and LPT a port: 1 to 9, and the superscript one, two and three, which
// Windows takes for the same ports.
bool isPortDigit(char16_t c) {
  return (c >= u'1' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

// Windows opens a device for these names whatever extension follows, and it ignores blanks
// before the extension: "nul", "NUL.csv" and "Con .txt" all name a device.
bool isDeviceName(std::u16string_view name) {
  std::u16string_view base = name.substr(0, name.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  static constexpr std::array<std::u16string_view, 6> kFixed = {u"CON", u"PRN",    u"AUX",
                                                                u"NUL", u"CONIN$", u"CONOUT$"};
  for (std::u16string_view device : kFixed) {
    if (equalsIgnoringCase(base, device)) return true;
  }
  if (base.size() == 4 && isPortDigit(base[3])) {
    return equalsIgnoringCase(base.substr(0, 3), u"COM") ||
           equalsIgnoringCase(base.substr(0, 3), u"LPT");
  }
  return false;
}

// Characters that no Windows file name may hold, beside the control characters.
bool isForbiddenCharacter(char16_t c) {
  return c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'<' || c == u'>' ||
         c == u'"' || c == u'|';
}

}  // namespace

bool isAcceptedListName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // Windows drops dots and blanks at the end of a name, so "kez.csv." would be written as
  // kez.csv on Windows and as another file elsewhere.
  if (name.back() == u'.' || name.back() == u' ') return false;
  for (char16_t c : name) {
    if (isControlCharacter(c) || isForbiddenCharacter(c)) return false;
  }
  return !isDeviceName(name);
}

std::u16string temporaryListName(std::u16string_view listName, unsigned long unique) {
  return u"." + std::u16string(listName) + u"." + decimal(unique) + u".part";
}

std::u16string temporaryListNameOfRun(std::u16string_view listName, unsigned long processId,
                                      unsigned attempt) {
  return temporaryListName(listName, processId * 1000 + attempt);
}

bool isTemporaryListName(std::u16string_view listName, std::u16string_view name) {
  const std::u16string prefix = u"." + std::u16string(listName) + u".";
  constexpr std::u16string_view kSuffix = u".part";
  if (name.size() <= prefix.size() + kSuffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return false;
  const std::u16string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace quibex::downloader
