// The list checker's entry point on POSIX systems: arguments and file names in the locale's
// character set, the report in UTF-8 on standard output.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "list_checker/list_check.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/text_encoding.h"

namespace {

std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void write(std::FILE* stream, const std::u16string& text) {
  const std::string bytes = quibex::toUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

int check(int argc, char** argv) {
  quibex::PosixPlatform platform(argc, argv);
  quibex::LocaleEncoding locale;
  std::vector<std::u16string> words;
  for (int i = 1; i < argc; ++i) words.push_back(locale.decode(argv[i]));

  const std::string localeSet = quibex::localeCharacterSet();
  const std::u16string usage = quibex::checkerUsage(
      u"a character set name such as CP932\n                  (default: the locale's, " +
      ascii(localeSet) + u")");
  const std::optional<quibex::CheckerArguments> arguments = quibex::parseCheckerArguments(words);
  if (!arguments) {
    write(stderr, usage);
    return static_cast<int>(quibex::CheckOutcome::Unreadable);
  }
  if (arguments->help) {
    write(stdout, usage);
    return 0;
  }

  const std::string characterSet =
      arguments->codePage ? quibex::toUtf8(*arguments->codePage) : localeSet;
  std::optional<quibex::LocaleEncoding> listEncoding;
  try {
    listEncoding.emplace(characterSet.c_str());
  } catch (const quibex::PlatformFailure&) {
    write(stderr, u"quibex-list: no character set is named " + ascii(characterSet) + u"\n");
    return static_cast<int>(quibex::CheckOutcome::Unreadable);
  }
  const quibex::CodePage codePage{arguments->codePage.value_or(ascii(localeSet)),
                                  [&](std::string_view bytes) {
                                    return listEncoding->decode(bytes);
                                  }};
  const quibex::CheckOutcome outcome =
      quibex::CheckList(platform, *arguments, codePage,
                        [](const std::u16string& line) { write(stdout, line + u"\n"); });
  std::fflush(stdout);
  return static_cast<int>(outcome);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return check(argc, argv);
  } catch (const quibex::PlatformFailure& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "quibex-list: %s\n", failure.what());
    return failure.number();
  }
}
