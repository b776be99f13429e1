// Loading a DLL of the system, and its functions, while the program runs.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace quibex::downloader {

// Loads a DLL from the system folder and from nowhere else, the DLLs it needs included; null
// when it cannot be loaded (GetLastError tells why). For a DLL that is no known DLL, such as
// winhttp.dll, which a static import would look for in the program's own folder first.
HMODULE loadSystemLibrary(const wchar_t* name);

// A function of a loaded DLL as its real type; null when the DLL lacks it.
template <typename Function>
Function* systemFunction(HMODULE library, const char* name) {
  // GetProcAddress answers with a FARPROC; the cast to the real type goes through void (*)(),
  // which the compiler takes for any function, rather than warn of a mismatch.
  return reinterpret_cast<Function*>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

}  // namespace quibex::downloader
