// Starting the downloader.
#include "platform/win32/handles.h"
#include "platform/win32/system_error.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_platform.h"
#include "text_util/utf8.h"

namespace quibex {

static_assert(static_cast<WORD>(ShowState::Minimized) == SW_SHOWMINIMIZED);

// With no application name, CreateProcessW takes the program from the command line and looks
// for a bare name the usual way: the program's own folder, the current directory, the system
// folders, then PATH, adding ".exe" when the name has no extension. It may write into the
// command line, so it gets a copy. The child inherits the current directory and no handles. The
// program neither waits for it nor asks for its exit status, so both handles are closed at once.
void Win32Platform::startProcess(const std::u16string& commandLine, ShowState showState) {
  std::wstring writableCommandLine = toWide(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showState);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, writableCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &started) == 0) {
    raiseLastError("starting " + encodeUtf8(commandLine));
  }
  const ProcessHandle process(started.hProcess);
  const ThreadHandle thread(started.hThread);
}

}  // namespace quibex
