// The list's signature checked and made with CNG: the key imported as a BCRYPT_ECCPUBLIC_BLOB or
// BCRYPT_ECCPRIVATE_BLOB, the message hashed with SHA-256, and r and s checked against the hash
// or made from it. A protected private key is opened with CNG's PBKDF2 and AES in CBC mode.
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

std::string Win32SignatureCheck::pbkdf2HmacSha256(std::string_view passphrase,
                                                  std::string_view salt, unsigned rounds,
                                                  std::size_t size) const {
  const AlgorithmProvider hmac(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  std::string password(passphrase);
  std::string saltBytes(salt);
  std::string key(size, '\0');
  checkStatus(bcryptKeyOpening().deriveKeyPbkdf2(
                  hmac.get(), reinterpret_cast<PUCHAR>(password.data()),
                  static_cast<ULONG>(password.size()), reinterpret_cast<PUCHAR>(saltBytes.data()),
                  static_cast<ULONG>(saltBytes.size()), rounds,
                  reinterpret_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()), 0),
              "BCryptDeriveKeyPBKDF2");
  return key;
}

std::string Win32SignatureCheck::decryptAesCbc(std::string_view key, std::string_view iv,
                                               std::string_view encrypted) const {
  const AlgorithmProvider aes(BCRYPT_AES_ALGORITHM);
  // The property's value is the mode's name with its NUL.
  std::wstring mode = BCRYPT_CHAIN_MODE_CBC;
  const auto modeSize = static_cast<ULONG>((mode.size() + 1) * sizeof(wchar_t));
  checkStatus(bcryptKeyOpening().setProperty(aes.get(), BCRYPT_CHAINING_MODE,
                                             reinterpret_cast<PUCHAR>(mode.data()), modeSize, 0),
              "BCryptSetProperty");
  const SymmetricKey aesKey(aes, key);
  // CBC's chaining value is written back into the buffer it was given.
  std::string chain(iv);
  std::string input(encrypted);
  std::string decrypted(encrypted.size(), '\0');
  ULONG size = 0;
  checkStatus(bcryptKeyOpening().decrypt(
                  aesKey.get(), reinterpret_cast<PUCHAR>(input.data()),
                  static_cast<ULONG>(input.size()), nullptr, reinterpret_cast<PUCHAR>(chain.data()),
                  static_cast<ULONG>(chain.size()), reinterpret_cast<PUCHAR>(decrypted.data()),
                  static_cast<ULONG>(decrypted.size()), &size, 0),
              "BCryptDecrypt");
  decrypted.resize(size);
  return decrypted;
}

}  // namespace quibex::downloader
