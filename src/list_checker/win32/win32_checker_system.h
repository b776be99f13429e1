// The checker's system on Windows: code pages by their numbers, file names as the C runtime hands
// them over, the report to the console in Unicode or as UTF-8 elsewhere, and the downloader's
// Windows system.
#pragma once

#include "downloader/win32/win32_downloader_system.h"
#include "downloader/win32/win32_key_decryption.h"
#include "list_checker/checker_system.h"

namespace quibex::checker {

class Win32CheckerSystem : public CheckerSystem {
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

 private:
  downloader::Win32DownloaderSystem downloader_;
  downloader::Win32KeyDecryption keyDecryption_;
};

}  // namespace quibex::checker
