// Message boxes of another process, found by their window class and answered by messages.
#include "support/win32/box_windows.h"

namespace quibex::box_windows {

namespace {

// Pause between checks in pressOk while it waits for the box to go; against the 10000 ms timeout
// that is at most about 200 checks.
constexpr DWORD kPollMs = 50;

// Carries the process id into the EnumWindows callback and gathers the matching windows in the
// order EnumWindows gives them.
struct Search {
  DWORD processId;
  std::vector<HWND> found;
};

// Keeps a window only when the given process owns it, it is visible and its class is the dialog
// class "#32770". It returns TRUE in every case, so enumeration goes on over all top-level
// windows.
BOOL CALLBACK collectBox(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window) && className(window) == L"#32770") {
    search->found.push_back(window);
  }
  return TRUE;
}

}  // namespace

std::wstring windowText(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                          &length) == 0) {
    return L"";
  }
  // One more than the length leaves room for the terminating null that WM_GETTEXT writes. For
  // example, length 5 gives a buffer of 6, copied is 5 and the text is cut back to 5.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied);
  // If the second message times out, copied stays 0 and the text comes back empty.
  text.resize(copied);
  return text;
}

std::wstring className(HWND window) {
  // Names longer than 63 characters are cut to fit the buffer; "#32770" fits.
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::vector<HWND> boxesOf(DWORD processId) {
  Search search{processId, {}};
  EnumWindows(collectBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring boxText(HWND box) { return windowText(GetDlgItem(box, 0xFFFF)); }

bool pressOk(HWND box) {
  const HWND ok = GetDlgItem(box, IDOK);
  if (box == nullptr || ok == nullptr) return false;
  // Posted rather than sent, so this call returns at once and does not wait on the other process.
  // The loop below then does the waiting.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  const ULONGLONG deadline = GetTickCount64() + kMessageTimeoutMs;
  // The box counts as gone once it is destroyed or hidden; after kMessageTimeoutMs the function
  // gives up and returns false.
  while (IsWindow(box) && IsWindowVisible(box)) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
  return true;
}

}  // namespace quibex::box_windows
