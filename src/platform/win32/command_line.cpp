// The argument part of the command line.
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_platform.h"

namespace quibex {

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

// The command line is taken as the system holds it, not split into arguments: the program
// cuts it at blanks itself and gives quotation marks no meaning. Only the program's own name is
// removed, read as the system reads it when it starts the program: up to the first blank or tab
// outside quotation marks, so that a quoted path with blanks in it is one name. The blanks and
// tabs after the name are removed as well, as the system's own argument part (WinMain's
// lpCmdLine) removes them; everything behind them stays exactly as it stands, trailing blanks
// included.
std::u16string Win32Platform::commandLineArguments() {
  const std::wstring_view line = GetCommandLineW();
  std::size_t position = 0;
  bool quoted = false;
  while (position < line.size() && (quoted || !isBlank(line[position]))) {
    if (line[position] == L'"') quoted = !quoted;
    ++position;
  }
  while (position < line.size() && isBlank(line[position])) ++position;
  return fromWide(line.substr(position));
}

}  // namespace quibex
