// The system's own cryptography for opening a private key protected by a passphrase, which only
// the checker's --sign asks for: posix/posix_key_decryption.h on OpenSSL, win32/
// win32_key_decryption.h on CNG. It is apart from SignatureCheck so that the downloader, which
// never opens a key, carries none of it. The envelope around the key is read by the portable
// encrypted_private_key.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quibex::downloader {

// Each operation raises DownloaderError(Internal) when the system's cryptography cannot be used
// at all.
class KeyDecryption {
 public:
  virtual ~KeyDecryption() = default;
  // The size bytes that PBKDF2 with HMAC-SHA-256 derives from passphrase and salt in rounds
  // rounds (at least one).
  virtual std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt,
                                       unsigned rounds, std::size_t size) const = 0;
  // encrypted, whole blocks of 16 bytes, decrypted by AES in CBC mode with key (16, 24 or 32
  // bytes) and the 16-byte iv; the padding is left for the caller to check.
  virtual std::string decryptAesCbc(std::string_view key, std::string_view iv,
                                    std::string_view encrypted) const = 0;
};

}  // namespace quibex::downloader
