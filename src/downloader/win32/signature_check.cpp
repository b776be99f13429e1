// The list's signature checked and made with CNG: the key imported as a BCRYPT_ECCPUBLIC_BLOB or
// BCRYPT_ECCPRIVATE_BLOB, the message hashed with SHA-256, and r and s checked against the hash
// or made from it.
#include "downloader/win32/win32_signature_check.h"

#include "downloader/download_failure.h"
#include "downloader/win32/bcrypt_api.h"

namespace quibex::downloader {

namespace {

// CNG's answer for a signature that does not hold for the hash and the key.
constexpr NTSTATUS kInvalidSignature = static_cast<NTSTATUS>(0xC000A000L);

}  // namespace

std::string Win32SignatureCheck::sha256(std::string_view bytes) const {
  return sha256WithCng(bytes);
}

bool Win32SignatureCheck::signatureHolds(const PublicKey& key, std::string_view message,
                                         const RawSignature& signature) const {
  const AlgorithmProvider algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  const ImportedKey publicKey(algorithm, BCRYPT_ECCPUBLIC_BLOB,
                              eccKeyBlob(BCRYPT_ECDSA_PUBLIC_P256_MAGIC, key.point));
  // A point that is not on the curve is no key that anyone could have signed with.
  if (publicKey.get() == nullptr) return false;
  std::string hash = sha256WithCng(message);
  RawSignature checked = signature;
  const NTSTATUS status = bcrypt().verifySignature(
      publicKey.get(), nullptr, reinterpret_cast<PUCHAR>(hash.data()),
      static_cast<ULONG>(hash.size()), checked.data(), static_cast<ULONG>(checked.size()), 0);
  if (status == kInvalidSignature) return false;
  checkStatus(status, "BCryptVerifySignature");
  return true;
}

RawSignature Win32SignatureCheck::sign(const PrivateKey& key, std::string_view message) const {
  const AlgorithmProvider algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  const ImportedKey privateKey(algorithm, BCRYPT_ECCPRIVATE_BLOB,
                               eccKeyBlob(BCRYPT_ECDSA_PRIVATE_P256_MAGIC, key.point, key.scalar));
  if (privateKey.get() == nullptr) {
    throw DownloaderError(DownloadFailure::Internal, 0, "CNG refuses the private key");
  }
  std::string hash = sha256WithCng(message);
  RawSignature raw{};
  ULONG size = 0;
  checkStatus(bcrypt().signHash(privateKey.get(), nullptr, reinterpret_cast<PUCHAR>(hash.data()),
                                static_cast<ULONG>(hash.size()), raw.data(),
                                static_cast<ULONG>(raw.size()), &size, 0),
              "BCryptSignHash");
  if (size != raw.size()) {
    throw DownloaderError(DownloadFailure::Internal, 0, "CNG gave a signature of another size");
  }
  return raw;
}

}  // namespace quibex::downloader
