// The modal message box.
#include "platform/win32/system_error.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_platform.h"

namespace quibex {

static_assert(static_cast<UINT>(BoxStyle::Information) == MB_ICONINFORMATION);
static_assert(static_cast<UINT>(BoxStyle::Critical) == MB_ICONHAND);

// The box has no owner: the main window is hidden, and a box owned by it would be hidden from
// the taskbar with it.
void Win32Platform::showMessageBox(const std::u16string& text, const std::u16string& title,
                                   BoxStyle style) {
  const std::wstring wideText = toWide(text);
  const std::wstring wideTitle = toWide(title);
  if (MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(),
                  MB_OK | static_cast<UINT>(style)) == 0) {
    raiseLastError("showing a message box");
  }
}

}  // namespace quibex
