// The downloader's window and the messages by which the fetching thread moves its bar.
#include "downloader/win32/progress_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "downloader/fetch_settings.h"
#include "downloader/win32/system_library.h"
#include "platform/win32/text_encoding.h"

namespace quibex::downloader {

namespace {

constexpr wchar_t kWindowClass[] = L"quibex.NAPLOX";
// In the manner of quibex's own boxes: katakana in half width.
constexpr wchar_t kCheckingText[] = L"新しいﾊﾞｰｼﾞｮﾝを確認しています。";

// Posted by the fetching thread.
constexpr UINT kStarted = WM_APP + 1;  // wParam: the show command
constexpr UINT kLengthKnown = WM_APP + 2;
constexpr UINT kReceived = WM_APP + 3;  // wParam: thousandths of the announced length
constexpr UINT kAnswered = WM_APP + 4;  // the list saved, or the fetch failed
constexpr int kBarRange = 1000;

// The progress bar's class comes with the common controls, which the program does not import:
// they are loaded by name, so that the version 6 that the manifest names comes from the
// side-by-side store, after the DLL search has been limited to the system folder.
bool commonControlsLoaded() {
  const HMODULE library = LoadLibraryW(L"comctl32.dll");
  if (library == nullptr) return false;
  using InitCommonControlsExFunction = BOOL WINAPI(const INITCOMMONCONTROLSEX*);
  const auto initialize =
      systemFunction<InitCommonControlsExFunction>(library, "InitCommonControlsEx");
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
  return initialize != nullptr && initialize(&classes) != 0;
}

// The bar leaves its marquee for a bar that fills up.
void stopMarquee(HWND bar) {
  SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
  SetWindowLongW(bar, GWL_STYLE, GetWindowLongW(bar, GWL_STYLE) & ~PBS_MARQUEE);
  SendMessageW(bar, PBM_SETRANGE32, 0, kBarRange);
}

void showOnBar(HWND bar, UINT message, WPARAM wParam) {
  if (bar == nullptr) return;
  switch (message) {
    case kLengthKnown:
      stopMarquee(bar);
      SendMessageW(bar, PBM_SETPOS, 0, 0);
      break;
    case kReceived:
      SendMessageW(bar, PBM_SETPOS, wParam, 0);
      break;
    default:
      break;
  }
}

}  // namespace

ProgressWindow::ProgressWindow(HINSTANCE instance, int showCommand)
    : instance_(instance), showCommand_(showCommand) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // The program ends by itself; the user has nothing to close.
  windowClass.style = CS_NOCLOSE;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance_;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) return;

  const std::wstring title = wideFromUtf8(builtInProductName());
  window_ = CreateWindowExW(0, kWindowClass, title.c_str(),
                            WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, instance_, nullptr);
  if (window_ == nullptr) return;

  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) != 0) {
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  text_ = CreateWindowExW(0, L"STATIC", kCheckingText, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0,
                          0, window_, nullptr, instance_, nullptr);
  if (commonControlsLoaded()) {
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_MARQUEE, 0, 0,
                           0, 0, window_, nullptr, instance_, nullptr);
  }
  if (text_ != nullptr && font_ != nullptr) {
    SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  // Until the length is known, the bar only shows that something is going on.
  if (bar_ != nullptr) SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 0);
  layOut();
}

ProgressWindow::~ProgressWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
  UnregisterClassW(kWindowClass, instance_);
}

// The text's own size sets the window's, in the system's font and at the screen's resolution;
// the window stands in the middle of the work area.
void ProgressWindow::layOut() {
  SIZE textSize{300, 16};
  if (text_ != nullptr) {
    const HDC context = GetDC(text_);
    const HGDIOBJ previous = font_ != nullptr ? SelectObject(context, font_) : nullptr;
    RECT measured{};
    DrawTextW(context, kCheckingText, -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (previous != nullptr) SelectObject(context, previous);
    ReleaseDC(text_, context);
    textSize = {measured.right - measured.left, measured.bottom - measured.top};
  }
  const int line = std::max<int>(textSize.cy, 1);
  const int width = std::max<int>(textSize.cx, 18 * line);
  const int barTop = line + line + line / 2;
  RECT frame{0, 0, width + 2 * line, barTop + line + line};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)), FALSE, 0);
  RECT workArea{0, 0, 800, 600};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  const int frameWidth = frame.right - frame.left;
  const int frameHeight = frame.bottom - frame.top;
  SetWindowPos(window_, nullptr, (workArea.left + workArea.right - frameWidth) / 2,
               (workArea.top + workArea.bottom - frameHeight) / 2, frameWidth, frameHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (text_ != nullptr) MoveWindow(text_, line, line, width, line, FALSE);
  if (bar_ != nullptr) MoveWindow(bar_, line, barTop, width, line, FALSE);
}

std::optional<std::size_t> ProgressWindow::pumpUntil(
    std::span<const HANDLE> handles, std::optional<std::chrono::milliseconds> timeout) {
  const auto end =
      std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  const auto count = static_cast<DWORD>(handles.size());
  for (;;) {
    DWORD wait = INFINITE;
    if (timeout) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      wait = static_cast<DWORD>(std::max<long long>(left.count(), 0));
    }
    const DWORD woken = MsgWaitForMultipleObjects(count, handles.data(), FALSE, wait, QS_ALLINPUT);
    if (woken < WAIT_OBJECT_0 + count) return woken - WAIT_OBJECT_0;
    if (woken != WAIT_OBJECT_0 + count) return std::nullopt;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

LRESULT CALLBACK ProgressWindow::procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      return 0;
    case kStarted:
      ShowWindow(window, static_cast<int>(wParam));
      UpdateWindow(window);
      return 0;
    case kLengthKnown:
    case kReceived:
      showOnBar(FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr), message, wParam);
      return 0;
    // From here on "checking" is no longer true. quibex's box tells the user what came of it, so
    // the window goes rather than repeat that; the program may stay a while without it, for the
    // rest of its turn or its hold of the name.
    case kAnswered:
      ShowWindow(window, SW_HIDE);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void ProgressWindow::Progress::started() {
  if (window_ != nullptr) PostMessageW(window_, kStarted, static_cast<WPARAM>(showCommand_), 0);
}

void ProgressWindow::Progress::lengthKnown(std::uint64_t total) {
  total_ = total;
  if (window_ != nullptr && total_ > 0) PostMessageW(window_, kLengthKnown, 0, 0);
}

void ProgressWindow::Progress::received(std::uint64_t soFar) {
  if (window_ == nullptr || total_ == 0) return;
  const std::uint64_t part = std::min<std::uint64_t>(soFar, total_) * kBarRange / total_;
  PostMessageW(window_, kReceived, static_cast<WPARAM>(part), 0);
}

void ProgressWindow::Progress::saved() {
  if (window_ != nullptr) PostMessageW(window_, kAnswered, 0, 0);
}

void ProgressWindow::Progress::failed(const DownloaderError& failure) {
  if (window_ != nullptr) PostMessageW(window_, kAnswered, 0, 0);
  warned(failure);
}

// A program started with a standard error, from a console or a script, also gets the failure
// there, in the line the Linux downloader writes.
void ProgressWindow::Progress::warned(const DownloaderError& missing) {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE) return;
  const std::string line = std::string("NAPLOX.exe: ") + missing.what() + "\r\n";
  DWORD written = 0;
  WriteFile(errors, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace quibex::downloader
