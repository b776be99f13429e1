// The system's own cryptography for lists' signatures, implemented once per system
// (posix/signature_check.cpp on OpenSSL, win32/signature_check.cpp on CNG). Each raises
// FetchFailure(Internal) when the system's cryptography cannot be used at all.
#pragma once

#include <string>
#include <string_view>

#include "downloader/signature_encoding.h"

namespace quibex::downloader {

// The SHA-256 of bytes, 32 bytes.
std::string sha256(std::string_view bytes);

// True when signature is an ECDSA P-256 signature by key over the SHA-256 of message.
bool signatureHolds(const PublicKey& key, std::string_view message, const RawSignature& signature);

}  // namespace quibex::downloader
