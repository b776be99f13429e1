// The program's entry point on Windows.
#include "platform/program_start.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/win32_platform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*showCommand*/) {
  // The DLL search is narrowed first, before making the platform's hidden window can load any DLL
  // by name.
  quibex::limitDllSearchToSystemFolder();
  try {
    quibex::Win32Platform platform(instance);
    quibex::startProgram(platform);
  } catch (const quibex::PlatformFailure& failure) {
    quibex::reportUncaughtFailure(failure);
    // The failure's number becomes the process's exit code.
    return failure.number();
  }
  return 0;
}
