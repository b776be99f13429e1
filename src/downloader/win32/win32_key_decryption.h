// The opening of a protected private key on CNG (key_decryption.cpp).
#pragma once

#include "downloader/key_decryption.h"

namespace quibex::downloader {

class Win32KeyDecryption : public KeyDecryption {
 public:
  std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, unsigned rounds,
                               std::size_t size) const override;
  std::string decryptAesCbc(std::string_view key, std::string_view iv,
                            std::string_view encrypted) const override;
};

}  // namespace quibex::downloader
