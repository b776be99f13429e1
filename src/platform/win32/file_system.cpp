// The existence test and deletion.
#include "platform/win32/handles.h"
#include "platform/win32/system_error.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_platform.h"

namespace quibex {

// A directory search for the one name, so that the name matches as the file system matches
// names (without regard to case, and by its short name too). A plain, read-only or archived
// file counts; a directory, a hidden or a system file does not.
bool Win32Platform::ordinaryFileExists(const std::u16string& name) {
  const std::wstring wideName = toWide(name);
  WIN32_FIND_DATAW found{};
  const FindHandle search(FindFirstFileW(wideName.c_str(), &found));
  if (!search.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return false;
    raiseSystemFailure("looking for the version list", error);
  }
  constexpr DWORD kNotOrdinary =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (found.dwFileAttributes & kNotOrdinary) == 0;
}

void Win32Platform::deleteFile(const std::u16string& name) {
  const std::wstring wideName = toWide(name);
  if (DeleteFileW(wideName.c_str()) == 0) raiseLastError("deleting a file");
}

}  // namespace quibex
