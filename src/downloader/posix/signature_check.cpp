// The list's signature checked with OpenSSL's EVP interface.
#include "downloader/posix/posix_signature_check.h"

#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "downloader/download_failure.h"

namespace quibex::downloader {

namespace {

template <typename Type, void (*Free)(Type*)>
struct Freer {
  void operator()(Type* object) const { Free(object); }
};
using PublicKeyHandle = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;

[[noreturn]] void raiseUnusable(const char* what) {
  throw DownloaderError(DownloadFailure::Internal, 0, std::string("OpenSSL: ") + what);
}

}  // namespace

std::string PosixSignatureCheck::sha256(std::string_view bytes) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    raiseUnusable("SHA-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), size);
}

bool PosixSignatureCheck::signatureHolds(const PublicKey& key, std::string_view message,
                                         const RawSignature& signature) const {
  const auto* info = reinterpret_cast<const unsigned char*>(key.subjectPublicKeyInfo.data());
  const PublicKeyHandle publicKey(
      d2i_PUBKEY(nullptr, &info, static_cast<long>(key.subjectPublicKeyInfo.size())));
  // A point that is not on the curve is no key that anyone could have signed with.
  if (!publicKey) return false;
  const std::string der = derFromRawSignature(signature);
  const DigestContext context(EVP_MD_CTX_new());
  if (!context) raiseUnusable("no digest context");
  if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, publicKey.get()) != 1) {
    raiseUnusable("the verification cannot start");
  }
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(der.data()),
                          der.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace quibex::downloader
