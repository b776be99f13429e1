// The checker's system on POSIX: code pages by their iconv names, file names and arguments in the
// locale's character set, the report in UTF-8, and the downloader's POSIX system.
#pragma once

#include "downloader/posix/posix_downloader_system.h"
#include "downloader/posix/posix_key_decryption.h"
#include "list_checker/checker_system.h"
#include "platform/posix/text_encoding.h"

namespace quibex::checker {

class PosixCheckerSystem : public CheckerSystem {
 public:
  std::u16string codePageHelp() override;
  std::optional<CodePages> codePages(const std::optional<std::u16string>& given) override;
  ListSource file(const std::u16string& name) override;
  std::optional<std::string> environmentVariable(const std::u16string& name) override;
  downloader::DownloaderSystem& downloader() override { return downloader_; }
  const downloader::KeyDecryption& keyDecryption() override { return keyDecryption_; }
  void writeReport(const std::u16string& lines) override;
  void writeJson(const std::string& utf8) override;
  void writeError(const std::u16string& lines) override;

  // The locale's character set, which the command line's words are in.
  LocaleEncoding& locale() { return locale_; }

 private:
  LocaleEncoding locale_;
  downloader::PosixDownloaderSystem downloader_;
  downloader::PosixKeyDecryption keyDecryption_;
};

}  // namespace quibex::checker
