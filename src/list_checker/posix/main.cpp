// The list checker's entry point on POSIX systems: arguments and file names in the locale's
// character set, the report in UTF-8 on standard output.
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloader/posix/posix_downloader_system.h"
#include "list_checker/list_fetch.h"
#include "list_checker/posix/list_signing.h"
#include "list_checker/posix/replace_file.h"
#include "list_checker/run_checker.h"
#include "platform/posix/list_file.h"
#include "platform/posix/text_encoding.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace {

void write(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

// A code page by its iconv name, such as CP932.
quibex::CodePage codePageNamed(const std::string& characterSet) {
  auto encoding = std::make_shared<quibex::LocaleEncoding>(characterSet.c_str());
  return {quibex::ascii(characterSet),
          [encoding](std::string_view bytes) { return encoding->decode(bytes); },
          [encoding](std::u16string_view text) { return encoding->encode(text); }};
}

class PosixCheckerSystem : public quibex::CheckerSystem {
 public:
  std::u16string codePageHelp() override {
    return u"a character set name such as CP932\n                  (default: the locale's, " +
           quibex::ascii(quibex::localeCharacterSet()) + u")";
  }

  std::optional<quibex::CodePages> codePages(const std::optional<std::u16string>& given) override {
    try {
      quibex::CodePage chosen =
          codePageNamed(given ? quibex::encodeUtf8(*given) : quibex::localeCharacterSet());
      if (given) chosen.name = *given;
      return quibex::CodePages{std::move(chosen), codePageNamed("UTF-8"), codePageNamed("CP932"),
                               u"--code-page CP932"};
    } catch (const quibex::PlatformFailure&) {
      return std::nullopt;
    }
  }

  quibex::ListSource file(const std::u16string& name) override {
    return {name, [path = locale_.encode(name)] { return quibex::openListFile(path); }};
  }

  void replaceFile(const std::u16string& name, const std::string& bytes) override {
    quibex::replaceFile(locale_.encode(name), bytes);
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

  void writeReport(const std::u16string& lines) override {
    write(stdout, quibex::encodeUtf8(lines));
  }
  void writeJson(const std::string& utf8) override { write(stdout, utf8); }
  void writeError(const std::u16string& lines) override {
    write(stderr, quibex::encodeUtf8(lines));
  }

  quibex::LocaleEncoding& locale() { return locale_; }

 private:
  quibex::LocaleEncoding locale_;
  quibex::downloader::PosixDownloaderSystem downloader_;
};

}  // namespace

int main(int argc, char** argv) {
  // Arguments, file names and, unless --code-page names another, the list are in the user's
  // character set, as the environment names it.
  std::setlocale(LC_CTYPE, "");
  try {
    PosixCheckerSystem system;
    std::vector<std::u16string> words;
    for (int i = 1; i < argc; ++i) words.push_back(system.locale().decode(argv[i]));
    const int status = quibex::runListChecker(words, system);
    std::fflush(stdout);
    return status;
  } catch (const quibex::PlatformFailure& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "quibex-list: %s\n", failure.what());
    return failure.number();
  } catch (const std::exception& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "quibex-list: %s\n", failure.what());
    return 2;
  }
}
