// The signature's fetch in the list's session, and its faults as the downloader's failure.
#include "downloader/signed_list.h"

#include "downloader/address.h"
#include "downloader/download_failure.h"
#include "downloader/fetch_rules.h"
#include "downloader/list_signature.h"
#include "downloader/list_sink.h"
#include "downloader/memory_temporary_list.h"

namespace quibex::downloader {

namespace {

[[noreturn]] void raiseSignature(SignatureFault fault, long systemCode, const std::string& detail) {
  throw DownloaderError(DownloadFailure::Signature, systemCode,
                        std::string(signatureFaultName(fault)) + ": " + detail);
}

// The signature file as the downloader takes it. The deadline is the session's, for the list and
// its signature alike, so one that passes here is the fetch's.
std::string fetchSignature(HttpSession& session, const FetchSettings& settings) {
  try {
    return fetchSignatureFile(session, settings);
  } catch (const DownloaderError& failure) {
    if (failure.kind() == DownloadFailure::Deadline) throw;
    const std::string detail = signatureAddress(settings.url) + ": " + failure.what();
    if (failure.kind() == DownloadFailure::TooLarge) {
      raiseSignature(SignatureFault::Malformed, failure.systemCode(), detail);
    }
    // A server that answers 404, or cannot be asked, gives no signature.
    raiseSignature(SignatureFault::None, failure.systemCode(), detail);
  }
}

}  // namespace

std::string fetchSignatureFile(HttpSession& session, const FetchSettings& settings) {
  MemoryTemporaryList file;
  DownloadProgress silent;
  ListSink sink(file, kSignatureMaxBytes, silent);
  fetchBody(session, signatureAddress(settings.url), sink);
  return file.take();
}

std::vector<PublicKey> listPublicKeys(const FetchSettings& settings) {
  if (settings.listPublicKey.empty()) return {};
  std::vector<PublicKey> keys = publicKeysFromPem(settings.listPublicKey);
  if (keys.empty()) {
    throw DownloaderError(DownloadFailure::Internal, 0,
                          "a built-in public key is no P-256 key");
  }
  return keys;
}

HeldSignature checkListSignature(HttpSession& session, const SignatureCheck& cryptography,
                                 const FetchSettings& settings, std::span<const PublicKey> keys,
                                 std::string_view list) {
  const std::string file = fetchSignature(session, settings);
  const SignatureVerdict verdict = verifyListSignature(cryptography, list, file, keys, todayUtc());
  if (verdict.fault) raiseSignature(*verdict.fault, 0, verdict.detail);
  return *verdict.held;
}

}  // namespace quibex::downloader
