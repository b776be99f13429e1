// The Wine tests' hands and eyes on the Windows side; not part of the product.
//
// It starts quibex.exe with an exact command line, finds the message boxes that this one process
// shows, reads their title, text and buttons exactly, and presses OK, as the test on the Linux
// side tells it. Commands and answers are lines on standard input and output. Strings travel as
// their UTF-16 code units in the form of support/probe_wire.h, so that nothing is lost to a
// character set on the way.
//
//   start <command line>           -> started <process id> | failed <error>
//   start-minimized <command line> -> the same, asking for the show state SW_SHOWMINIMIZED, as
//                                     quibex starts its downloader
//   wait-box <ms>                  -> box <boxes> <title> <text> <n> <button 1> ... <button n>
//                                     <icon> | exited <code> | timeout
//   press-ok                       -> pressed | failed <what>
//   wait-exit <ms>                 -> exited <code> | box ... (a box came first) | timeout
//   watch <ms>                     -> watch <most boxes seen at once> running | exited <code>
//   rect                           -> rect <left> <top> <right> <bottom> of the box last found
//   set-attributes <file> <value>  -> attributes <value read back> | failed <error>
//   window <ms>                    -> window <iconic 0|1> <title> <n> <class 1> <text 1> ...
//                                     <class n> <text n> | exited <code> | timeout: the first
//                                     visible window of the process that is not a box, and
//                                     its child windows
//   kill                           -> killed
//   quit                           (also at the end of the input; a process still running is
//                                   ended)
//
// The icon is told by its pixels, since icon handles mean nothing across processes: the box's
// icon, as the screen shows it, is compared with the system's information and stop icons drawn
// the same size on the same background, and the nearer one is named ("information", "hand"), or
// "none" when the box has no icon. The box is drawn afresh and its icon read once three readings
// in a row agree, while no other window covers it: until the box has drawn itself, the screen may
// still show what was there before. Boxes of tests that run at the same time on one screen open
// in the same place, so tests that look at icons have a Wine session of their own.
//
// Only boxes of the started process are looked at, so tests that run at the same time on the
// same Wine desktop do not see each other's boxes.
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/windows_api.h"
#include "support/probe_wire.h"
#include "support/win32/box_windows.h"

namespace {

using quibex::box_windows::className;
using quibex::box_windows::kMessageTimeoutMs;
using quibex::box_windows::windowText;

constexpr DWORD kPollMs = 50;

std::string hex(const std::wstring& text) { return quibex::probe_wire::encode(text); }

std::wstring unhex(const std::string& word) { return quibex::probe_wire::decode<wchar_t>(word); }

void answer(const std::string& line) {
  const std::string out = line + "\n";
  DWORD wrote = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &wrote,
            nullptr);
}

bool readLine(std::string& line) {
  line.clear();
  char c = 0;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) != 0 && got == 1) {
    if (c == '\n') return true;
    if (c != '\r') line.push_back(c);
  }
  return !line.empty();
}

BOOL CALLBACK collectButton(HWND window, LPARAM context) {
  auto* buttons = reinterpret_cast<std::vector<HWND>*>(context);
  if (className(window) == L"Button" && IsWindowVisible(window)) buttons->push_back(window);
  return TRUE;
}

// The visible top-level windows of a process that are neither message boxes (#32770) nor the
// title beside a minimized window's icon (#32772), a window of its own with no text or children
// that Wine shows for a minimized window where no window manager does.
struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK findWindowOfProcess(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  const std::wstring windowClass = className(window);
  if (owner != search->processId || !IsWindowVisible(window) || windowClass == L"#32770" ||
      windowClass == L"#32772") {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

BOOL CALLBACK collectChild(HWND window, LPARAM context) {
  reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  return TRUE;
}

BOOL CALLBACK findIcon(HWND window, LPARAM context) {
  const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  if (className(window) == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HWND*>(context) = window;
    return FALSE;
  }
  return TRUE;
}

// Pixels of a device context's area, as 32-bit BGRX values.
std::vector<DWORD> pixels(HDC source, int x, int y, int width, int height) {
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
  SelectObject(memory, previous);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), values.data(), &format, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return values;
}

// How far a system icon, drawn on the given background, is from the pixels seen.
unsigned long long distance(const std::vector<DWORD>& seen, LPCWSTR systemIcon, int width,
                            int height) {
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  const HBRUSH background = CreateSolidBrush(RGB(seen[0] >> 16 & 0xFF, seen[0] >> 8 & 0xFF,
                                                 seen[0] & 0xFF));
  const RECT all{0, 0, width, height};
  FillRect(memory, &all, background);
  DeleteObject(background);
  DrawIconEx(memory, 0, 0, LoadIconW(nullptr, systemIcon), width, height, 0, nullptr, DI_NORMAL);
  const std::vector<DWORD> drawn = pixels(memory, 0, 0, width, height);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  unsigned long long sum = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>(seen[i] >> shift & 0xFF);
      const int b = static_cast<int>(drawn[i] >> shift & 0xFF);
      sum += static_cast<unsigned long long>(a > b ? a - b : b - a);
    }
  }
  return sum;
}

// Whether the area shows the box itself at its corners and its middle.
bool uncovered(HWND box, const RECT& area) {
  const POINT probes[] = {{area.left, area.top},
                          {area.right - 1, area.top},
                          {area.left, area.bottom - 1},
                          {area.right - 1, area.bottom - 1},
                          {(area.left + area.right) / 2, (area.top + area.bottom) / 2}};
  for (const POINT& point : probes) {
    if (GetAncestor(WindowFromPoint(point), GA_ROOT) != box) return false;
  }
  return true;
}

std::string iconOf(HWND box) {
  HWND icon = nullptr;
  EnumChildWindows(box, findIcon, reinterpret_cast<LPARAM>(&icon));
  RECT area{};
  if (icon == nullptr || !GetWindowRect(icon, &area)) return "none";
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return "none";
  RedrawWindow(box, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  constexpr int kAgreeingReadings = 3;
  constexpr int kMostReadings = 100;
  std::vector<DWORD> seen;
  int agreeing = 0;
  for (int reading = 0; agreeing < kAgreeingReadings && reading < kMostReadings; ++reading) {
    Sleep(2 * kPollMs);
    if (!uncovered(box, area)) {
      agreeing = 0;
      continue;
    }
    const HDC screen = GetDC(nullptr);
    std::vector<DWORD> now = pixels(screen, area.left, area.top, width, height);
    ReleaseDC(nullptr, screen);
    agreeing = now == seen && uncovered(box, area) ? agreeing + 1 : 1;
    seen = std::move(now);
  }
  if (agreeing < kAgreeingReadings) return "unsettled";
  const unsigned long long information = distance(seen, IDI_INFORMATION, width, height);
  const unsigned long long hand = distance(seen, IDI_HAND, width, height);
  return information < hand ? "information" : hand < information ? "hand" : "unknown";
}

class Probe {
 public:
  ~Probe() {
    if (running()) TerminateProcess(process_.get(), 1);
  }

  void run() {
    std::string line;
    while (readLine(line)) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "quit") return;
      answer(perform(command, words));
    }
  }

 private:
  std::string perform(const std::string& command, std::istringstream& words) {
    if (command == "start" || command == "start-minimized") {
      std::string commandLine;
      words >> commandLine;
      return start(unhex(commandLine), command == "start-minimized");
    }
    if (command == "kill") {
      if (running()) TerminateProcess(process_.get(), 1);
      WaitForSingleObject(process_.get(), kMessageTimeoutMs);
      return "killed";
    }
    if (command == "press-ok") return pressOk();
    if (command == "rect") {
      RECT r{};
      GetWindowRect(box_, &r);
      return "rect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
             std::to_string(r.right) + " " + std::to_string(r.bottom);
    }
    if (command == "set-attributes") {
      std::string name;
      DWORD value = 0;
      words >> name >> value;
      const std::wstring file = unhex(name);
      if (SetFileAttributesW(file.c_str(), value) == 0) {
        return "failed " + std::to_string(GetLastError());
      }
      return "attributes " + std::to_string(GetFileAttributesW(file.c_str()));
    }
    DWORD milliseconds = 0;
    words >> milliseconds;
    if (command == "wait-box") return waitBox(milliseconds);
    if (command == "wait-exit") return waitExit(milliseconds);
    if (command == "watch") return watch(milliseconds);
    if (command == "window") return waitWindow(milliseconds);
    return "failed unknown-command";
  }

  std::string start(std::wstring commandLine, bool minimized) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (minimized) {
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = SW_SHOWMINIMIZED;
    }
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started) == 0) {
      return "failed " + std::to_string(GetLastError());
    }
    process_ = quibex::ProcessHandle(started.hProcess);
    const quibex::ThreadHandle thread(started.hThread);
    processId_ = started.dwProcessId;
    return "started " + std::to_string(processId_);
  }

  bool running() const {
    return process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
  }

  std::string exited() const {
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return "exited " + std::to_string(code);
  }

  std::vector<HWND> boxes() const { return quibex::box_windows::boxesOf(processId_); }

  // The line is built by appending: GCC 12 warns falsely (-Wrestrict) about a literal put in
  // front of a string that is being built.
  std::string describe(const std::vector<HWND>& found) {
    box_ = found.front();
    std::string line = "box ";
    line += std::to_string(found.size());
    line += ' ';
    line += hex(windowText(box_));
    line += ' ';
    line += hex(quibex::box_windows::boxText(box_));
    std::vector<HWND> buttons;
    EnumChildWindows(box_, collectButton, reinterpret_cast<LPARAM>(&buttons));
    line += ' ';
    line += std::to_string(buttons.size());
    for (HWND button : buttons) {
      line += ' ';
      line += hex(windowText(button));
    }
    line += ' ';
    line += iconOf(box_);
    return line;
  }

  std::string waitBox(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
      const std::vector<HWND> found = boxes();
      if (!found.empty()) {
        // The box is described once its thread has drawn it: a message that it answers comes
        // after the painting of its first show.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(found.front(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                            &ignored);
        RedrawWindow(found.front(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        return describe(found);
      }
      if (!running()) return exited();
      if (GetTickCount64() >= deadline) return "timeout";
      Sleep(kPollMs);
    }
  }

  std::string waitWindow(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
      WindowSearch search{processId_, nullptr};
      EnumWindows(findWindowOfProcess, reinterpret_cast<LPARAM>(&search));
      if (search.found != nullptr) {
        std::vector<HWND> children;
        EnumChildWindows(search.found, collectChild, reinterpret_cast<LPARAM>(&children));
        std::string line = "window ";
        line += IsIconic(search.found) ? "1 " : "0 ";
        line += hex(windowText(search.found));
        line += ' ';
        line += std::to_string(children.size());
        for (HWND child : children) {
          line += ' ';
          line += hex(className(child));
          line += ' ';
          line += hex(windowText(child));
        }
        return line;
      }
      if (!running()) return exited();
      if (GetTickCount64() >= deadline) return "timeout";
      Sleep(kPollMs);
    }
  }

  std::string waitExit(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
      if (WaitForSingleObject(process_.get(), kPollMs) == WAIT_OBJECT_0) return exited();
      const std::vector<HWND> found = boxes();
      if (!found.empty()) return describe(found);
      if (GetTickCount64() >= deadline) return "timeout";
    }
  }

  std::string watch(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    std::size_t most = 0;
    for (;;) {
      const std::size_t now = boxes().size();
      if (now > most) most = now;
      if (!running()) return "watch " + std::to_string(most) + " " + exited();
      if (GetTickCount64() >= deadline) return "watch " + std::to_string(most) + " running";
      Sleep(kPollMs);
    }
  }

  // The answer comes once the box is gone.
  std::string pressOk() {
    if (!quibex::box_windows::pressOk(box_)) return "failed box-stays-or-has-no-ok";
    box_ = nullptr;
    return "pressed";
  }

  quibex::ProcessHandle process_;
  DWORD processId_ = 0;
  HWND box_ = nullptr;
};

}  // namespace

int wmain() {
  Probe probe;
  probe.run();
  return 0;
}
