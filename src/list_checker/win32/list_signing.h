// Signing a list on Windows, with CNG: the key as `openssl ecparam -name prime256v1 -genkey
// -noout` writes it (a PEM "EC PRIVATE KEY" block), which CNG takes as a BCRYPT_ECCPRIVATE_BLOB.
#pragma once

#include <optional>
#include <string>

#include "downloader/signature_encoding.h"

namespace quibex {

// The public key of the P-256 private key in pem; nullopt for any other key or form.
std::optional<downloader::PublicKey> signersPublicKey(const std::string& pem);

// The DER ECDSA signature of message's SHA-256 by the private key in pem.
std::string signWithKey(const std::string& pem, const std::string& message);

}  // namespace quibex
