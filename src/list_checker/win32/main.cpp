// The list checker's entry point on Windows: a console program whose arguments arrive as the
// C runtime splits them. Its text report goes to the console in Unicode, or as UTF-8 when the
// output is redirected to a file or a pipe; its JSON document is UTF-8 either way. It opens the
// list as quibex.exe does, and makes no window, so it runs without a desktop.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "downloader/win32/win32_downloader_system.h"
#include "list_checker/list_fetch.h"
#include "list_checker/run_checker.h"
#include "list_checker/win32/list_signing.h"
#include "list_checker/win32/replace_file.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/list_file.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/windows_api.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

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
    const std::wstring wide = quibex::toWide(lines);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    writeBytes(handle, quibex::encodeUtf8(lines));
  }
}

// A JSON document is read by programs, which take it as UTF-8 wherever it goes: the console
// takes its bytes as UTF-8 too while it is written, and goes back to its own code page after.
void writeUtf8(const std::string& utf8) {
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

// A code page is given by its number, such as 932, in at most five digits; none means the ANSI
// code page.
std::optional<unsigned> codePageNumber(const std::u16string& given) {
  if (given.size() > 5) return std::nullopt;
  const std::optional<std::uint64_t> number = quibex::readDecimal(given);
  if (!number || IsValidCodePage(static_cast<UINT>(*number)) == 0) return std::nullopt;
  return static_cast<unsigned>(*number);
}

quibex::CodePage codePageNumbered(unsigned number) {
  return {u"code page " + quibex::decimal(number),
          [number](std::string_view bytes) { return quibex::decodeInCodePage(number, bytes); },
          [number](std::u16string_view text) { return quibex::encodeInCodePage(number, text); }};
}

class Win32CheckerSystem : public quibex::CheckerSystem {
 public:
  std::u16string codePageHelp() override {
    return u"a code page number such as 932\n                  (default: the ANSI code page, " +
           quibex::decimal(GetACP()) + u")";
  }

  std::optional<quibex::CodePages> codePages(const std::optional<std::u16string>& given) override {
    std::optional<unsigned> number = GetACP();
    if (given) number = codePageNumber(*given);
    if (!number) return std::nullopt;
    return quibex::CodePages{codePageNumbered(*number), codePageNumbered(CP_UTF8),
                             codePageNumbered(932), u"--code-page 932"};
  }

  quibex::ListSource file(const std::u16string& name) override {
    return {name, [name] { return quibex::openListFile(name); }};
  }

  void replaceFile(const std::u16string& name, const std::string& bytes) override {
    quibex::replaceFile(name, bytes);
  }

  const quibex::downloader::SignatureCheck& signatureCheck() override {
    return downloader_.signatureCheck();
  }

  std::optional<quibex::downloader::PublicKey> signersPublicKey(const std::string& pem) override {
    return quibex::signersPublicKey(pem);
  }

  std::string sign(const std::string& pem, const std::string& message) override {
    return quibex::signWithKey(pem, message);
  }

  quibex::FetchedList fetch(const std::optional<std::u16string>& url) override {
    return quibex::fetchListToCheck(downloader_, quibex::downloader::builtInFetchSettings(),
                                     url);
  }

  void writeReport(const std::u16string& lines) override { writeText(STD_OUTPUT_HANDLE, lines); }
  void writeJson(const std::string& utf8) override { writeUtf8(utf8); }
  void writeError(const std::u16string& lines) override { writeText(STD_ERROR_HANDLE, lines); }

 private:
  quibex::downloader::Win32DownloaderSystem downloader_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  quibex::limitDllSearchToSystemFolder();
  try {
    Win32CheckerSystem system;
    std::vector<std::u16string> words;
    for (int i = 1; i < argc; ++i) words.push_back(quibex::fromWide(argv[i]));
    return quibex::runListChecker(words, system);
  } catch (const quibex::PlatformFailure& failure) {
    writeText(STD_ERROR_HANDLE,
              u"quibex-list: " + quibex::fromWide(quibex::wideFromUtf8(failure.what())) + u"\n");
    return failure.number();
  } catch (const std::exception& failure) {
    writeText(STD_ERROR_HANDLE,
              u"quibex-list: " + quibex::fromWide(quibex::wideFromUtf8(failure.what())) + u"\n");
    return 2;
  }
}
