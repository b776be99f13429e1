// A list saved only when its publisher signed it: the signature fetched from beside the list and
// checked with the public key built into the program (QUIBEX_LIST_PUBLIC_KEY).
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "downloader/downloader_system.h"
#include "downloader/fetch_settings.h"
#include "downloader/saved_list.h"

namespace quibex::downloader {

// Fetches settings.url + ".sig" as the list was fetched (https, at most kSignatureMaxBytes,
// within what is left of the deadline that started at fetchStarted) and checks it against the
// list's bytes and settings.listPublicKey by the system's clock and cryptography. Returns at once
// when the build has no key. Raises DownloaderError(Signature), its detail starting with what is
// wrong (none, changed, another key, expired, malformed), or DownloaderError(Deadline).
void checkListSignature(DownloaderSystem& system, const FetchSettings& settings,
                        std::string_view list, std::chrono::steady_clock::time_point fetchStarted);

// The temporary list, committed only once checkListSignature has passed. Without a key it is the
// temporary list itself and keeps nothing; with one it keeps a copy of the bytes for the check.
class SignedList : public TemporaryList {
 public:
  SignedList(DownloaderSystem& system, TemporaryList& list, const FetchSettings& settings);

  void write(std::span<const char> bytes) override;
  void commit() override;

 private:
  DownloaderSystem& system_;
  TemporaryList& list_;
  const FetchSettings& settings_;
  const std::chrono::steady_clock::time_point started_;
  std::string bytes_;
};

}  // namespace quibex::downloader
