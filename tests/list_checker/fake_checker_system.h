// A hand-written fake of the checker's system, for the checker's core: files held in memory, a
// read that fails as the test scripts it, every output stream recorded, and the downloader's fake
// system underneath, whose script fails a fetch or the writing of a file.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "downloader/posix/posix_key_decryption.h"
#include "fake_downloader_system.h"
#include "list_checker/checker_system.h"
#include "platform/failure.h"

namespace quibex::checker {

// The downloader's fake, whose files, once committed, are the checker's files.
class FakeSavingSystem : public downloader::FakeDownloaderSystem {
 public:
  explicit FakeSavingSystem(std::map<std::u16string, std::string>& files) : files_(files) {}
  std::unique_ptr<downloader::TemporaryList> createReplacement(
      const std::u16string& fileName) override;

 private:
  std::map<std::u16string, std::string>& files_;
};

class FakeCheckerSystem : public CheckerSystem {
 public:
  // The code pages are UTF-8, with Latin-1 standing in for code page 932.
  std::u16string codePageHelp() override { return u"UTF-8 or Latin-1"; }
  std::optional<CodePages> codePages(const std::optional<std::u16string>& given) override;
  // A name that files does not hold is not found (53); one of readFailures fails as scripted.
  ListSource file(const std::u16string& name) override;
  std::optional<std::string> environmentVariable(const std::u16string& name) override;
  downloader::DownloaderSystem& downloader() override { return downloaderSystem; }
  const downloader::KeyDecryption& keyDecryption() override { return keyDecryption_; }
  void writeReport(const std::u16string& lines) override;
  void writeJson(const std::string& utf8) override { json += utf8; }
  void writeError(const std::u16string& lines) override;

  std::map<std::u16string, std::string> files;
  std::map<std::u16string, PlatformFailure> readFailures;
  std::map<std::u16string, std::string> environment;
  // The fetch's answer or failure, and the failures of writing a file; its calls record every
  // file written: "create kez.csv", "write <bytes>", "commit", "discard".
  FakeSavingSystem downloaderSystem{files};

  // What was written to each stream, in UTF-8.
  std::string report;
  std::string json;
  std::string errors;

 private:
  // The system's own, as the fake downloader's cryptography is.
  downloader::PosixKeyDecryption keyDecryption_;
};

}  // namespace quibex::checker
