// The program's entry point on Windows.
#include "platform/program_start.h"
#include "platform/win32/win32_platform.h"

namespace {

// Windows looks for a DLL that a program loads by name in the program's own folder first, and
// in the current folder too, so a DLL planted beside quibex.exe (in a downloads folder, say) or
// in the folder it is started in would run inside it. The system loads DLLs by name on the
// program's behalf while it runs (the theme library when the first window is made, for
// instance), so the search is limited to the system folder before anything else happens.
// Side-by-side assemblies, such as Common Controls 6 named in the manifest, are not searched
// for and still load. SetDefaultDllDirectories is missing before Windows 8 (and Windows 7
// without its update), where the current folder at least is taken out of the search;
// SetDllDirectoryW is missing on the first Windows XP, where nothing can be done. Both are
// looked up, so that the program still starts where they are missing.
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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*showCommand*/) {
  limitDllSearchToSystemFolder();
  try {
    quibex::Win32Platform platform(instance);
    quibex::startProgram(platform);
  } catch (const quibex::PlatformFailure& failure) {
    quibex::reportUncaughtFailure(failure);
    return failure.number();
  }
  return 0;
}
