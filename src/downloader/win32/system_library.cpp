// DLLs of the system loaded from the system folder.
#include "downloader/win32/system_library.h"

#include <vector>

namespace quibex::downloader {

namespace {

// The loader knows the LOAD_LIBRARY_SEARCH_* flags exactly where kernel32 has
// SetDefaultDllDirectories (Windows 8, and Windows 7 and Vista with KB2533623): that is the test
// Microsoft documents for them.
bool loaderKnowsSearchFlags() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel != nullptr && systemFunction<void()>(kernel, "SetDefaultDllDirectories") != nullptr;
}

}  // namespace

HMODULE loadSystemLibrary(const wchar_t* name) {
  // There the loader takes the DLL and everything it needs from the system folder.
  if (loaderKnowsSearchFlags()) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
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

RequiredSystemLibrary::RequiredSystemLibrary(const char* name)
    : name_(name), library_(loadSystemLibrary(std::wstring(name_.begin(), name_.end()).c_str())) {
  if (library_ == nullptr) {
    throw DownloaderError(DownloadFailure::Internal, static_cast<long>(GetLastError()),
                          "loading " + name_ + " from the system folder");
  }
}

void RequiredSystemLibrary::missing(const char* functionName) const {
  throw DownloaderError(DownloadFailure::Internal, static_cast<long>(GetLastError()),
                        name_ + " has no " + functionName);
}

}  // namespace quibex::downloader
