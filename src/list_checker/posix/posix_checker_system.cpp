// The checker's POSIX system: iconv's code pages, quibex's own list file, standard output.
#include "list_checker/posix/posix_checker_system.h"

#include <cstdio>
#include <memory>

#include "platform/posix/list_file.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex::checker {

namespace {

void write(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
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
  return u"a character set name such as CP932\n                  (default: the locale's, " +
         ascii(localeCharacterSet()) + u")";
}

std::optional<CodePages> PosixCheckerSystem::codePages(const std::optional<std::u16string>& given) {
  try {
    CodePage chosen = codePageNamed(given ? encodeUtf8(*given) : localeCharacterSet());
    if (given) chosen.name = *given;
    return CodePages{std::move(chosen), codePageNamed("UTF-8"), codePageNamed("CP932"),
                     u"--code-page CP932"};
  } catch (const PlatformFailure&) {
    return std::nullopt;
  }
}

ListSource PosixCheckerSystem::file(const std::u16string& name) {
  return {name, [path = locale_.encode(name)] { return openListFile(path); }};
}

void PosixCheckerSystem::writeReport(const std::u16string& lines) {
  write(stdout, encodeUtf8(lines));
}

void PosixCheckerSystem::writeJson(const std::string& utf8) { write(stdout, utf8); }

void PosixCheckerSystem::writeError(const std::u16string& lines) {
  write(stderr, encodeUtf8(lines));
}

}  // namespace quibex::checker
