// Signing a list on POSIX systems, with OpenSSL: the key as any PEM private key file that
// OpenSSL reads without a password.
#pragma once

#include <optional>
#include <string>

#include "downloader/signature_encoding.h"

namespace quibex {

// The public key of the P-256 private key in pem; nullopt for any other key, or none.
std::optional<downloader::PublicKey> signersPublicKey(const std::string& pem);

// The DER ECDSA signature of message's SHA-256 by the private key in pem.
std::string signWithKey(const std::string& pem, const std::string& message);

}  // namespace quibex
