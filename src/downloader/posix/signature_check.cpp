// The list's signature checked and made with OpenSSL's EVP interface.
#include "downloader/posix/posix_signature_check.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

#include "downloader/download_failure.h"

namespace quibex::downloader {

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so each object below is released on
// every path, a throw included.
template <typename Type, void (*Free)(Type*)>
struct Freer {
  void operator()(Type* object) const { Free(object); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM, OSSL_PARAM_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_clear_free>>;

// Every OpenSSL failure here raises an Internal DownloaderError with no errno and an "OpenSSL: "
// prefix.
[[noreturn]] void raiseUnusable(const char* what) {
  throw DownloaderError(DownloadFailure::Internal, 0, std::string("OpenSSL: ") + what);
}

// The P-256 key pair of key, as OpenSSL holds one.
KeyHandle keyPair(const PrivateKey& key) {
  // The scalar's big-endian bytes become a BIGNUM; Number frees it with BN_clear_free, which wipes
  // the secret value before releasing it.
  const Number scalar(BN_bin2bn(reinterpret_cast<const unsigned char*>(key.scalar.data()),
                                static_cast<int>(key.scalar.size()), nullptr));
  const ParamBuilder builder(OSSL_PARAM_BLD_new());
  // The curve name, the private scalar and the public point are pushed as one parameter set; a
  // failed allocation or push raises before any key is built.
  if (!scalar || !builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1",
                                      0) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, key.point.data(),
                                       key.point.size()) != 1) {
    raiseUnusable("the private key cannot be handed over");
  }
  const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  // An EC key is built from the parameters as EVP_PKEY_KEYPAIR, so it carries both the private and
  // the public half.
  const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* made = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    raiseUnusable("the private key is refused");
  }
  // made is set only when EVP_PKEY_fromdata succeeds, and from here the returned handle owns it.
  return KeyHandle(made);
}

}  // namespace

std::string PosixSignatureCheck::sha256(std::string_view bytes) const {
  // EVP_MAX_MD_SIZE fits any digest; size reports what SHA-256 wrote, so the result is its 32-byte
  // digest.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    raiseUnusable("SHA-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), size);
}

bool PosixSignatureCheck::signatureHolds(const PublicKey& key, std::string_view message,
                                         const RawSignature& signature) const {
  // A separate pointer is passed because d2i_PUBKEY advances it past the DER it parses.
  const auto* info = reinterpret_cast<const unsigned char*>(key.subjectPublicKeyInfo.data());
  const KeyHandle publicKey(
      d2i_PUBKEY(nullptr, &info, static_cast<long>(key.subjectPublicKeyInfo.size())));
  // A point that is not on the curve is no key that anyone could have signed with.
  if (!publicKey) return false;
  // The raw signature is put into DER form, the encoding EVP_DigestVerify takes for ECDSA.
  const std::string der = derFromRawSignature(signature);
  const DigestContext context(EVP_MD_CTX_new());
  if (!context) raiseUnusable("no digest context");
  // Setup failures raise, whereas a signature that does not verify returns false: only a result of
  // 1 from EVP_DigestVerify counts as holding.
  if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, publicKey.get()) != 1) {
    raiseUnusable("the verification cannot start");
  }
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(der.data()),
                          der.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

RawSignature PosixSignatureCheck::sign(const PrivateKey& key, std::string_view message) const {
  const KeyHandle privateKey = keyPair(key);
  const DigestContext context(EVP_MD_CTX_new());
  if (!context) raiseUnusable("no digest context");
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  std::size_t size = 0;
  // This first EVP_DigestSign, given no buffer, only reports in size the largest length the DER
  // signature can have.
  if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, privateKey.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size, bytes, message.size()) != 1) {
    raiseUnusable("the signing cannot start");
  }
  std::string der(size, '\0');
  // The second call signs into the buffer and sets size to the length actually written, which can
  // be shorter, as DER ECDSA signatures vary in length.
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &size, bytes,
                     message.size()) != 1) {
    raiseUnusable("the signing failed");
  }
  der.resize(size);
  // The DER is converted back to the raw form callers use; a DER that does not parse raises
  // instead of returning.
  const std::optional<RawSignature> raw = rawSignatureFromDer(der);
  if (!raw) raiseUnusable("the signature made is no DER ECDSA signature");
  return *raw;
}

}  // namespace quibex::downloader
