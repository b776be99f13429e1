// DLLs of the system loaded from the system folder.
#include "downloader/win32/system_library.h"

#include <vector>

namespace quibex::downloader {

HMODULE loadSystemLibrary(const wchar_t* name) {
  // Where the loader knows the flag (Windows 8, and Windows 7 and Vista with their update), it
  // takes the DLL and everything it needs from the system folder.
  HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return library;
  // Elsewhere the DLL is named by its full path in the system folder, and the DLLs it needs are
  // looked for in its own folder first instead of the program's.
  std::vector<wchar_t> folder(MAX_PATH);
  UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length >= folder.size()) {
    folder.resize(length + 1);
    length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (length == 0 || length >= folder.size()) return nullptr;
  const std::wstring path = std::wstring(folder.data(), length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace quibex::downloader
