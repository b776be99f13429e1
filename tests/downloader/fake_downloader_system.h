// A hand-written fake of the downloader's system, for the core's fetch and run protocol: each
// call is written down, and the fetch and the file operations do what the test scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "downloader/download_failure.h"
#include "downloader/downloader_system.h"
#include "downloader/posix/posix_signature_check.h"

namespace quibex::downloader {

class FakeDownloaderSystem : public DownloaderSystem {
 public:
  struct Script {
    // The server's 200 answer to the list's address: the length it announces, and the body in
    // the chunks it arrives in.
    std::optional<std::uint64_t> announcedLength;
    std::vector<std::string> chunks;
    std::optional<DownloaderError> fetchFailure;  // raised after the chunks
    bool fetchRunsOutOfMemory = false;
    // The answer to the signature's address (the list's with ".sig"): a 200 with this file, or
    // a 404 when there is none; or the session's failure when it is asked.
    std::optional<std::string> signature;
    std::optional<DownloaderError> signatureFailure;
    std::optional<DownloaderError> createFailure;
    // What createReplacement finds in the replaced file's way, raised before anything is made.
    std::optional<ReplacementRefused> replacementRefusal;
    std::optional<DownloaderError> commitFailure;
    std::optional<DownloaderError> holdFailure;
    std::optional<DownloaderError> removeFailure;
    TurnOutcome turnOutcome = TurnOutcome::Taken;  // with the system code 11 unless Taken
    bool listIsThereWithoutTurn = false;  // waitUntilListTaken says the name stayed
  };

  std::unique_ptr<HttpSession> openSession(const FetchSettings& settings) override;
  std::unique_ptr<TemporaryList> createTemporaryList(const std::u16string& listName) override;
  // Recorded as createTemporaryList is, after the scripted refusal.
  std::unique_ptr<TemporaryList> createReplacement(const std::u16string& fileName) override;
  void holdListAsUnreachable(const std::u16string& listName,
                             std::chrono::milliseconds hold) override;
  void removeLeftoverList(const std::u16string& listName) override;
  bool waitUntilListTaken(const std::u16string& listName,
                          std::chrono::milliseconds bound) override;
  TurnAnswer takeTurn(std::chrono::milliseconds bound) override;
  // The system's cryptography is real: a signature is checked, not faked.
  const SignatureCheck& signatureCheck() const override { return signatureCheck_; }

  // Adds a call of the saving protocol to both records.
  void record(const std::string& call);
  // Adds a call of the fetch to its record.
  void recordFetch(const std::string& call) { fetchCalls.push_back(call); }

  // The script for the next calls.
  Script script;
  // The saving protocol's calls: "remove kez.csv", "create kez.csv", "write abc", "commit",
  // "discard", "hold kez.csv 12000ms".
  std::vector<std::string> calls;
  // Those calls and the folder's turn around them, in order: "turn 152000ms" (taken, with its
  // bound), "wait taken kez.csv 12000ms", "end of turn".
  std::vector<std::string> everyCall;
  // The fetch's calls and the list's commit among them, in order: "session 5000ms" (opened,
  // with its deadline), "get https://quibex.test/kez.csv", "commit", "session closed".
  std::vector<std::string> fetchCalls;

 private:
  PosixSignatureCheck signatureCheck_;
};

}  // namespace quibex::downloader
