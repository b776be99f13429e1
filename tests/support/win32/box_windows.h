// Finding and answering the message boxes of another process, for the box probe and the Win32
// platform's contract test.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace quibex::box_windows {

// How long a message to a window of another process may take before it counts as hung.
inline constexpr UINT kMessageTimeoutMs = 10000;

// The text of a window, also of another process: WM_GETTEXT, since GetWindowTextW reads only
// captions across processes. Empty when the window does not answer in time.
std::wstring windowText(HWND window);

std::wstring className(HWND window);

// The visible message boxes of a process, topmost first.
std::vector<HWND> boxesOf(DWORD processId);

// The box's text: its static control with the id 0xFFFF.
std::wstring boxText(HWND box);

// Presses the box's OK button as a click would, and waits until the box is gone. False when the
// box has no OK button or stays.
bool pressOk(HWND box);

}  // namespace quibex::box_windows
