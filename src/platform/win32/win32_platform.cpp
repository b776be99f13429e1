// The Windows platform's hidden main window and its uncaught-failure report.
#include "platform/win32/win32_platform.h"

#include <utility>

#include "platform/win32/system_error.h"
#include "platform/win32/text_encoding.h"

namespace quibex {

namespace {

constexpr wchar_t kWindowClass[] = L"quibex.frmMain";

}  // namespace

Win32Platform::Win32Platform(HINSTANCE instance) : instance_(instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance_;
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) raiseLastError("registering the main window");

  // A top-level window, not a message-only one, so that it also receives what the system sends
  // to every application, such as the end of the session.
  window_ = CreateWindowExW(0, kWindowClass, L"quibex", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                            instance_, this);
  if (window_ == nullptr) raiseLastError("creating the main window");
}

Win32Platform::~Win32Platform() {
  const HWND window = std::exchange(window_, nullptr);
  if (window != nullptr) DestroyWindow(window);
  UnregisterClassW(kWindowClass, instance_);
}

LRESULT CALLBACK Win32Platform::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_TIMER:
      if (platform != nullptr) platform->dispatchTick(wParam);
      return 0;
    case WM_DESTROY:
      // Closing the window from outside ends the program, as closing a main window does. The
      // platform destroying its own window on the way out posts nothing: a quit message would
      // close the uncaught-failure report before the user has seen it.
      if (platform != nullptr && platform->window_ == window) {
        platform->window_ = nullptr;
        PostQuitMessage(0);
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void reportUncaughtFailure(const PlatformFailure& failure) {
  const std::wstring text = wideFromUtf8(failure.what());
  MessageBoxW(nullptr, text.c_str(), L"quibex", MB_OK | MB_ICONHAND);
}

}  // namespace quibex
