// The private key read and used by OpenSSL's EVP interface.
#include "list_checker/posix/list_signing.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace quibex {

namespace {

// Deleter for unique_ptr that calls an OpenSSL free function fixed at compile time, so each handle
// below frees its object on every return and throw without storing a function pointer.
template <typename Type, void (*Free)(Type*)>
struct Freer {
  void operator()(Type* object) const { Free(object); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;

// BIO_free returns int, so it is wrapped in a void function to match Freer's Free parameter.
void freeBio(BIO* bio) { BIO_free(bio); }
using BioHandle = std::unique_ptr<BIO, Freer<BIO, freeBio>>;

// A key protected by a password is refused rather than asked for: the signing step runs in
// release pipelines, without anyone at a terminal.
int noPassword(char*, int, int, void*) { return 0; }

KeyHandle readKey(const std::string& pem) {
  // BIO_new_mem_buf reads pem's buffer in place, so pem must outlive bio; the length is cast
  // because the call takes an int.
  const BioHandle bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  // With noPassword as the callback, an encrypted key gives null, as does text holding no private
  // key; callers see both as an empty handle.
  return KeyHandle(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr));
}

}  // namespace

std::optional<downloader::PublicKey> signersPublicKey(const std::string& pem) {
  const KeyHandle key = readKey(pem);
  char group[32] = {};
  // Only an EC key whose group is prime256v1 (P-256) passes; a missing key or a failed group-name
  // query also gives nullopt.
  if (!key || !EVP_PKEY_is_a(key.get(), "EC") ||
      EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                     nullptr) != 1 ||
      std::string(group) != "prime256v1") {
    return std::nullopt;
  }
  unsigned char* info = nullptr;
  // Given a pointer to null, i2d_PUBKEY allocates the DER SubjectPublicKeyInfo itself and returns
  // its length; zero or less means encoding failed.
  const int size = i2d_PUBKEY(key.get(), &info);
  if (size <= 0) return std::nullopt;
  // The DER is copied out before OPENSSL_free releases OpenSSL's buffer.
  const std::string der(reinterpret_cast<const char*>(info), static_cast<std::size_t>(size));
  OPENSSL_free(info);
  return downloader::publicKeyFromInfo(der);
}

std::string signWithKey(const std::string& pem, const std::string& message) {
  const KeyHandle key = readKey(pem);
  const DigestContext context(EVP_MD_CTX_new());
  std::size_t size = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  // The first EVP_DigestSign, with a null buffer, only reports in size the largest signature the
  // key can make, so the string can be sized before the real signing.
  if (!key || !context ||
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size, bytes, message.size()) != 1) {
    throw std::runtime_error("OpenSSL cannot sign with the key");
  }
  std::string signature(size, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     bytes, message.size()) != 1) {
    throw std::runtime_error("OpenSSL cannot sign with the key");
  }
  // A DER ECDSA signature's length varies with r and s, so the second call may write fewer bytes
  // than first reported; the string is trimmed to what was written.
  signature.resize(size);
  return signature;
}

}  // namespace quibex
