// The signature's fetch, its faults as the downloader's failure, and the commit behind them.
#include "downloader/signed_list.h"

#include "downloader/download_failure.h"
#include "downloader/fetch.h"
#include "downloader/list_signature.h"
#include "downloader/list_sink.h"
#include "downloader/memory_temporary_list.h"

namespace quibex::downloader {

namespace {

[[noreturn]] void raiseSignature(SignatureFault fault, long systemCode, const std::string& detail) {
  throw DownloaderError(DownloadFailure::Signature, systemCode,
                        std::string(signatureFaultName(fault)) + ": " + detail);
}

// The signature file. It is fetched as the list is,
// within what is left of the list's deadline: the deadline holds for the whole fetch.
std::string fetchSignature(DownloaderSystem& system, const FetchSettings& settings,
                           std::chrono::steady_clock::time_point fetchStarted) {
  FetchSettings signature = settings;
  signature.url = settings.url + ".sig";
  signature.maxBytes = kSignatureMaxBytes;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - fetchStarted);
  if (spent >= settings.deadline) {
    throw DownloaderError(DownloadFailure::Deadline, 0,
                          "the deadline passed before the signature was fetched");
  }
  signature.deadline = settings.deadline - spent;
  MemoryTemporaryList file;
  DownloadProgress silent;
  ListSink sink(file, signature.maxBytes, silent);
  try {
    fetchList(system, signature, sink);
  } catch (const DownloaderError& failure) {
    if (failure.kind() == DownloadFailure::Deadline) throw;
    const std::string detail = signature.url + ": " + failure.what();
    if (failure.kind() == DownloadFailure::TooLarge) {
      raiseSignature(SignatureFault::Malformed, failure.systemCode(), detail);
    }
    // A server that answers 404, or cannot be asked, gives no signature.
    raiseSignature(SignatureFault::None, failure.systemCode(), detail);
  }
  return file.take();
}

}  // namespace

void checkListSignature(DownloaderSystem& system, const FetchSettings& settings,
                        std::string_view list, std::chrono::steady_clock::time_point fetchStarted) {
  if (settings.listPublicKey.empty()) return;
  const std::optional<PublicKey> key = publicKeyFromPem(settings.listPublicKey);
  if (!key) {
    throw DownloaderError(DownloadFailure::Internal, 0, "the built-in public key is no P-256 key");
  }
  const std::string file = fetchSignature(system, settings, fetchStarted);
  const SignatureVerdict verdict =
      verifyListSignature(system.signatureCheck(), list, file, *key, todayUtc());
  if (verdict.fault) raiseSignature(*verdict.fault, 0, verdict.detail);
}

SignedList::SignedList(DownloaderSystem& system, TemporaryList& list,
                       const FetchSettings& settings)
    : system_(system),
      list_(list),
      settings_(settings),
      started_(std::chrono::steady_clock::now()) {}

void SignedList::write(std::span<const char> bytes) {
  if (!settings_.listPublicKey.empty()) bytes_.append(bytes.begin(), bytes.end());
  list_.write(bytes);
}

void SignedList::commit() {
  checkListSignature(system_, settings_, bytes_, started_);
  list_.commit();
}

}  // namespace quibex::downloader
