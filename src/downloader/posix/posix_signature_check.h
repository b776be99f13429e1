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
  std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, unsigned rounds,
                               std::size_t size) const override;
  std::string decryptAesCbc(std::string_view key, std::string_view iv,
                            std::string_view encrypted) const override;
};

}  // namespace quibex::downloader
