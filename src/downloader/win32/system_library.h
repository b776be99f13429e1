// Loading a DLL of the system, and its functions, while the program runs.
#pragma once

#include <string>

#include "downloader/download_failure.h"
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

// A DLL of the system that the program cannot do without, loaded from the system folder and
// kept until the program ends. Loading it, and taking each of its functions, raises
// DownloaderError(Internal) with the system's error when the DLL or the function is missing.
class RequiredSystemLibrary {
 public:
  // name: the DLL's file name, ASCII, as it is named in the failure.
  explicit RequiredSystemLibrary(const char* name);

  // Sets function to the DLL's function of that name.
  template <typename Function>
  void loadFunction(const char* functionName, Function*& function) const {
    function = systemFunction<Function>(library_, functionName);
    if (function == nullptr) missing(functionName);
  }

 private:
  [[noreturn]] void missing(const char* functionName) const;

  std::string name_;
  HMODULE library_;
};

// The two uses of a DLL's list of functions, a macro that calls ROW(function, member) for each
// function that the program takes from it. QUIBEX_SYSTEM_FUNCTION_MEMBER makes the members of the
// table that holds them (decltype(&::function) member;). QUIBEX_SYSTEM_FUNCTIONS_ACCESSOR defines
// accessor(), which loads the DLL and every function of the list into the table on its first call
// and returns the table from then on; a failure is raised again on the next call, and the DLL
// stays loaded until the program ends.
#define QUIBEX_SYSTEM_FUNCTION_MEMBER(function, member) decltype(&::function) member;
#define QUIBEX_LOAD_SYSTEM_FUNCTION(function, member) library.loadFunction(#function, api.member);
#define QUIBEX_SYSTEM_FUNCTIONS_ACCESSOR(Table, accessor, dll, LIST) \
  const Table& accessor() {                                          \
    static const Table table = [] {                                  \
      const RequiredSystemLibrary library(dll);                      \
      Table api{};                                                   \
      LIST(QUIBEX_LOAD_SYSTEM_FUNCTION)                              \
      return api;                                                    \
    }();                                                             \
    return table;                                                    \
  }

}  // namespace quibex::downloader
