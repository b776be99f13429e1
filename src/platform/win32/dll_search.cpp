// The DLL search of the project's programs, limited to the system folder.
#include "platform/win32/dll_search.h"

#include "platform/win32/windows_api.h"

namespace quibex {

void limitDllSearchToSystemFolder() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  // GetProcAddress answers with a FARPROC; the cast to the real type goes through void (*)(),
  // which the compiler takes for any function, rather than warn of a mismatch.
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCWSTR);
  const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories != nullptr &&
      setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
    return;
  }
  const auto setDllDirectory = reinterpret_cast<SetDllDirectoryFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetDllDirectoryW")));
  if (setDllDirectory != nullptr) setDllDirectory(L"");
}

}  // namespace quibex
