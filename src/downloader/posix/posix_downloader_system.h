// The downloader's system on POSIX: the fetch on libcurl (fetch.cpp), the file operations
// (saved_list.cpp) and the folder's turn (turn.cpp) on POSIX calls, the cryptography on OpenSSL.
#pragma once

#include "downloader/downloader_system.h"
#include "downloader/posix/posix_signature_check.h"

namespace quibex::downloader {

class PosixDownloaderSystem : public DownloaderSystem {
 public:
  std::unique_ptr<HttpSession> openSession(const FetchSettings& settings) override;
  std::unique_ptr<TemporaryList> createTemporaryList(const std::u16string& listName) override;
  std::unique_ptr<TemporaryList> createReplacement(const std::u16string& fileName) override;
  void holdListAsUnreachable(const std::u16string& listName,
                             std::chrono::milliseconds hold) override;
  void removeLeftoverList(const std::u16string& listName) override;
  bool waitUntilListTaken(const std::u16string& listName,
                          std::chrono::milliseconds bound) override;
  TurnAnswer takeTurn(std::chrono::milliseconds bound) override;
  const SignatureCheck& signatureCheck() const override { return signatureCheck_; }

 private:
  PosixSignatureCheck signatureCheck_;
};

}  // namespace quibex::downloader
