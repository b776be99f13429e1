// A DLL that stands for one planted by someone else beside a program or in its current folder;
// not part of the product. It is built under the name of the theme library, which the system
// loads by name for every program that makes a window. When it is loaded it leaves the file
// "planted_dll_loaded" in the current folder, naming the program that loaded it, and then
// refuses to stay, so that the program goes on with the system's own library or without one.
#include "platform/win32/windows_api.h"

BOOL WINAPI DllMain(HINSTANCE /*self*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t program[MAX_PATH] = L"";
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  const HANDLE marker = CreateFileW(L"planted_dll_loaded", GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(marker, program, length * sizeof(wchar_t), &written, nullptr);
    CloseHandle(marker);
  }
  return FALSE;
}
