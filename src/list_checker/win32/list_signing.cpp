// The private key imported into CNG, and the hash signed there.
#include "list_checker/win32/list_signing.h"

#include <stdexcept>

#include "downloader/win32/bcrypt_api.h"

namespace quibex {

// The private key in pem is parsed as signWithKey parses it. Its point is then wrapped as a
// SubjectPublicKeyInfo and read back, giving the public key that verifies this key's signatures.
std::optional<downloader::PublicKey> signersPublicKey(const std::string& pem) {
  const std::optional<downloader::PrivateKey> key = downloader::privateKeyFromPem(pem);
  if (!key) return std::nullopt;
  return downloader::publicKeyFromInfo(downloader::subjectPublicKeyInfo(key->point));
}

std::string signWithKey(const std::string& pem, const std::string& message) {
  using namespace downloader;
  const std::optional<PrivateKey> key = privateKeyFromPem(pem);
  if (!key) throw std::runtime_error("the key is no ECDSA P-256 private key");
  // The point and scalar go into CNG as a P-256 ECDSA private key blob.
  const AlgorithmProvider algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  const ImportedKey privateKey(algorithm, BCRYPT_ECCPRIVATE_BLOB,
                               eccKeyBlob(BCRYPT_ECDSA_PRIVATE_P256_MAGIC, key->point, key->scalar));
  if (privateKey.get() == nullptr) throw std::runtime_error("CNG refuses the private key");
  // BCryptSignHash signs a digest, not the message, so the SHA-256 is taken first.
  std::string hash = sha256WithCng(message);
  RawSignature raw{};
  ULONG size = 0;
  // checkStatus is given the call's name for the failure that it reports.
  checkStatus(bcrypt().signHash(privateKey.get(), nullptr, reinterpret_cast<PUCHAR>(hash.data()),
                                static_cast<ULONG>(hash.size()), raw.data(),
                                static_cast<ULONG>(raw.size()), &size, 0),
              "BCryptSignHash");
  // The raw signature must fill the whole fixed-size buffer before it is turned into DER.
  if (size != raw.size()) throw std::runtime_error("CNG gave a signature of another size");
  return derFromRawSignature(raw);
}

}  // namespace quibex
