// The checker's Windows system: the system's code pages, quibex's own list file, the console or
// whatever the standard streams were redirected to. It makes no window, so it runs without a
// desktop.
#include "list_checker/win32/win32_checker_system.h"

#include "platform/win32/list_file.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/windows_api.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex::checker {

namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

void writeBytes(HANDLE handle, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Lines end with CR LF, as everywhere on Windows.
std::u16string windowsLines(const std::u16string& text) {
  std::u16string lines;
  for (const char16_t c : text) {
    if (c == u'\n') lines.push_back(u'\r');
    lines.push_back(c);
  }
  return lines;
}

void writeText(DWORD stream, const std::u16string& text) {
  const HANDLE handle = GetStdHandle(stream);
  const std::u16string lines = windowsLines(text);
  if (isConsole(handle)) {
    const std::wstring wide = toWide(lines);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    writeBytes(handle, encodeUtf8(lines));
  }
}

// A code page that the system knows, by its number such as 932 or as CP932; none means the ANSI
// code page.
std::optional<unsigned> codePageNumber(const std::u16string& given) {
  const std::optional<unsigned> number = windowsCodePageNumber(given);
  if (!number || IsValidCodePage(*number) == 0) return std::nullopt;
  return number;
}

CodePage codePageNumbered(unsigned number) {
  return {u"code page " + decimal(number),
          [number](std::string_view bytes) { return decodeInCodePage(number, bytes); },
          [number](std::u16string_view text) { return encodeInCodePage(number, text); }};
}

}  // namespace

std::u16string Win32CheckerSystem::codePageHelp() {
  return u"\n                  (default: the ANSI code page, " + decimal(GetACP()) + u")";
}

std::optional<CodePages> Win32CheckerSystem::codePages(const std::optional<std::u16string>& given) {
  std::optional<unsigned> number = GetACP();
  if (given) number = codePageNumber(*given);
  if (!number) return std::nullopt;
  return CodePages{codePageNumbered(*number), codePageNumbered(CP_UTF8), codePageNumbered(932),
                   u"--code-page 932"};
}

ListSource Win32CheckerSystem::file(const std::u16string& name) {
  return {name, [name] { return openListFile(name); }};
}

std::optional<std::string> Win32CheckerSystem::environmentVariable(const std::u16string& name) {
  const std::wstring wideName = toWide(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD size =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // A variable that is set to nothing gives 0 as well, and leaves the last error alone.
    if (size == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // Too small a buffer gives the size that it needs, its NUL included.
    if (size < value.size()) {
      value.resize(size);
      return encodeUtf8(fromWide(value));
    }
    value.resize(size);
  }
}

void Win32CheckerSystem::writeReport(const std::u16string& lines) {
  writeText(STD_OUTPUT_HANDLE, lines);
}

// A JSON document is read by programs, which take it as UTF-8 wherever it goes: the console
// takes its bytes as UTF-8 too while it is written, and goes back to its own code page after.
void Win32CheckerSystem::writeJson(const std::string& utf8) {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!isConsole(handle)) {
    writeBytes(handle, utf8);
    return;
  }
  const UINT previous = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  writeBytes(handle, utf8);
  SetConsoleOutputCP(previous);
}

void Win32CheckerSystem::writeError(const std::u16string& lines) {
  writeText(STD_ERROR_HANDLE, lines);
}

}  // namespace quibex::checker
