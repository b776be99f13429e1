// The checker's POSIX system: iconv's code pages, quibex's own list file, standard output.
#include "list_checker/posix/posix_checker_system.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/posix/list_file.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex::checker {

namespace {

void write(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

// The Windows code pages whose iconv name is not CP and their number.
struct IconvName {
  unsigned number;
  const char* name;
};
constexpr IconvName kIconvNames[] = {
    {10000, "MACINTOSH"},  {20127, "ASCII"},      {20866, "KOI8-R"},     {21866, "KOI8-U"},
    {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {51932, "EUC-JP"},
    {51949, "EUC-KR"},     {54936, "GB18030"},    {65001, "UTF-8"},
};

// A Windows code page's iconv name, such as CP932 for 932.
std::string iconvName(unsigned number) {
  for (const IconvName& known : kIconvNames) {
    if (known.number == number) return known.name;
  }
  return "CP" + paddedDigits(number, Digits::Decimal, 1);
}

// A code page by its iconv name, such as CP932.
CodePage codePageNamed(const std::string& characterSet) {
  auto encoding = std::make_shared<LocaleEncoding>(characterSet.c_str());
  return {ascii(characterSet),
          [encoding](std::string_view bytes) { return encoding->decode(bytes); },
          [encoding](std::u16string_view text) { return encoding->encode(text); }};
}

}  // namespace

std::u16string PosixCheckerSystem::codePageHelp() {
  return u", or a character\n                  set that iconv names (default: the locale's, " +
         ascii(localeCharacterSet()) + u", in which\n                  only ASCII is written)";
}

std::optional<CodePages> PosixCheckerSystem::codePages(const std::optional<std::u16string>& given) {
  try {
    if (!given) {
      CodePages codePages{codePageNamed(localeCharacterSet()), codePageNamed("UTF-8"),
                          codePageNamed("CP932"), u"--code-page CP932"};
      codePages.chosenIsWindows = false;
      return codePages;
    }
    // A Windows code page is named as Windows names it, 932 or CP932, whatever iconv calls it;
    // any other value is iconv's own name.
    const std::optional<unsigned> number = windowsCodePageNumber(*given);
    CodePage chosen = codePageNamed(number ? iconvName(*number) : encodeUtf8(*given));
    chosen.name = number ? u"CP" + decimal(*number) : *given;
    return CodePages{std::move(chosen), codePageNamed("UTF-8"), codePageNamed("CP932"),
                     u"--code-page CP932"};
  } catch (const PlatformFailure&) {
    return std::nullopt;
  }
}

ListSource PosixCheckerSystem::file(const std::u16string& name) {
  return {name, [path = locale_.encode(name)] { return openListFile(path); }};
}

std::optional<std::string> PosixCheckerSystem::environmentVariable(const std::u16string& name) {
  const char* value = std::getenv(locale_.encode(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void PosixCheckerSystem::writeReport(const std::u16string& lines) {
  write(stdout, encodeUtf8(lines));
}

void PosixCheckerSystem::writeJson(const std::string& utf8) { write(stdout, utf8); }

void PosixCheckerSystem::writeError(const std::u16string& lines) {
  write(stderr, encodeUtf8(lines));
}

}  // namespace quibex::checker
