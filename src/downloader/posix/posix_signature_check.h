// The cryptography of lists' signatures on OpenSSL's EVP interface (signature_check.cpp).
#pragma once

#include "downloader/signature_check.h"

namespace quibex::downloader {

class PosixSignatureCheck : public SignatureCheck {
 public:
  std::string sha256(std::string_view bytes) const override;
  bool signatureHolds(const PublicKey& key, std::string_view message,
                      const RawSignature& signature) const override;
  RawSignature sign(const PrivateKey& key, std::string_view message) const override;
};

}  // namespace quibex::downloader
