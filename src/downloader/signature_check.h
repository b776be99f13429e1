// The system's own cryptography for lists' signatures, which the downloader and the checker
// share: posix/posix_signature_check.h on OpenSSL, win32/win32_signature_check.h on CNG. The keys
// are read by the portable signature_encoding.h, so that every system takes the same key forms.
#pragma once

#include <string>
#include <string_view>

#include "downloader/signature_encoding.h"

namespace quibex::downloader {

// Each operation raises DownloaderError(Internal) when the system's cryptography cannot be used
// at all.
class SignatureCheck {
 public:
  virtual ~SignatureCheck() = default;
  // The SHA-256 of bytes, 32 bytes.
  virtual std::string sha256(std::string_view bytes) const = 0;
  // True when signature is an ECDSA P-256 signature by key over the SHA-256 of message.
  virtual bool signatureHolds(const PublicKey& key, std::string_view message,
                              const RawSignature& signature) const = 0;
  // The ECDSA P-256 signature of message's SHA-256 by key, for the checker's --sign.
  virtual RawSignature sign(const PrivateKey& key, std::string_view message) const = 0;
};

}  // namespace quibex::downloader
