// The list's signature checked with CNG: the public key imported as a BCRYPT_ECCPUBLIC_BLOB, the
// message hashed with SHA-256, and r and s checked against the hash.
#include "downloader/win32/win32_signature_check.h"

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

}  // namespace quibex::downloader
