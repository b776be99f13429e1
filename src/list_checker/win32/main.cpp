// The list checker's entry point on Windows: a console program whose arguments arrive as the
// C runtime splits them, and whose report goes to the console in Unicode, or as UTF-8 when the
// output is redirected to a file or a pipe.
#include <optional>
#include <string>
#include <vector>

#include "list_checker/list_check.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_platform.h"

namespace {

constexpr int kUnreadable = static_cast<int>(quibex::CheckOutcome::Unreadable);

std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string decimal(unsigned number) { return ascii(std::to_string(number)); }

void write(DWORD stream, const std::u16string& text) {
  const HANDLE handle = GetStdHandle(stream);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode) != 0) {
    const std::wstring wide = quibex::toWide(text);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    const std::string bytes = quibex::toUtf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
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

// A code page is given by its number, such as 932; none means the ANSI code page.
std::optional<unsigned> codePageNumber(const std::u16string& given) {
  if (given.empty() || given.size() > 5) return std::nullopt;
  unsigned number = 0;
  for (const char16_t c : given) {
    if (c < u'0' || c > u'9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - u'0');
  }
  if (IsValidCodePage(number) == 0) return std::nullopt;
  return number;
}

int check(int argc, wchar_t** argv) {
  std::vector<std::u16string> words;
  for (int i = 1; i < argc; ++i) words.push_back(quibex::fromWide(argv[i]));

  const unsigned ansiCodePage = GetACP();
  const std::u16string usage = windowsLines(quibex::checkerUsage(
      u"a code page number such as 932\n                  (default: the ANSI code page, " +
      decimal(ansiCodePage) + u")"));
  const std::optional<quibex::CheckerArguments> arguments = quibex::parseCheckerArguments(words);
  if (!arguments) {
    write(STD_ERROR_HANDLE, usage);
    return kUnreadable;
  }
  if (arguments->help) {
    write(STD_OUTPUT_HANDLE, usage);
    return 0;
  }

  std::optional<unsigned> number = ansiCodePage;
  if (arguments->codePage) number = codePageNumber(*arguments->codePage);
  if (!number) {
    write(STD_ERROR_HANDLE,
          u"quibex-list: no code page is numbered " + *arguments->codePage + u"\r\n");
    return kUnreadable;
  }
  const unsigned chosen = *number;
  const quibex::CodePage codePage{
      u"code page " + decimal(chosen),
      [chosen](std::string_view bytes) { return quibex::decodeInCodePage(chosen, bytes); }};

  // The platform opens the file as quibex.exe opens it; its hidden window goes unused.
  quibex::Win32Platform platform(GetModuleHandleW(nullptr));
  return static_cast<int>(
      quibex::CheckList(platform, *arguments, codePage, [](const std::u16string& line) {
        write(STD_OUTPUT_HANDLE, line + u"\r\n");
      }));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    return check(argc, argv);
  } catch (const quibex::PlatformFailure& failure) {
    write(STD_ERROR_HANDLE,
          u"quibex-list: " + quibex::fromWide(quibex::wideFromUtf8(failure.what())) + u"\r\n");
    return failure.number();
  }
}
