// What every implementation of the opening of a protected private key gives, written once for
// all of them: each system's contract test instantiates these cases with its own implementation
// (INSTANTIATE_TYPED_TEST_SUITE_P(Name, KeyDecryptionContract, ItsKeyDecryption)).
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "downloader/key_decryption.h"
#include "downloader/signature_encoding.h"

namespace quibex::downloader {

template <typename Implementation>
class KeyDecryptionContract : public testing::Test {
 protected:
  Implementation cryptography;
};

TYPED_TEST_SUITE_P(KeyDecryptionContract);

// The two steps that open a protected private key, against published vectors: PBKDF2 with
// HMAC-SHA-256 (RFC 7914, section 11, and a 4096-round case of 40 bytes that openssl and
// Python's hashlib give alike) and AES in CBC mode (NIST SP 800-38A, F.2.2 and F.2.6, two blocks
// each).
TYPED_TEST_P(KeyDecryptionContract, TheStepsGiveThePublishedValues) {
  const KeyDecryption& cryptography = this->cryptography;
  const struct {
    std::string passphrase;
    std::string salt;
    unsigned rounds;
    std::size_t size;
    std::string key;
  } derivations[] = {
      {"passwd", "salt", 1, 32, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
      {"password", "salt", 4096, 40,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134af7ad98c1b458ce3f"},
  };
  for (const auto& derivation : derivations) {
    EXPECT_EQ(hexDigits(cryptography.pbkdf2HmacSha256(derivation.passphrase, derivation.salt,
                                                      derivation.rounds, derivation.size)),
              derivation.key)
        << derivation.passphrase;
  }

  const auto bytes = [](std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return out;
  };
  const std::string iv = bytes("000102030405060708090a0b0c0d0e0f");
  const std::string plain =
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51";
  const struct {
    std::string key;
    std::string encrypted;
  } decryptions[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"},
  };
  for (const auto& decryption : decryptions) {
    EXPECT_EQ(hexDigits(cryptography.decryptAesCbc(bytes(decryption.key), iv,
                                                   bytes(decryption.encrypted))),
              plain)
        << decryption.key;
  }
}

REGISTER_TYPED_TEST_SUITE_P(KeyDecryptionContract, TheStepsGiveThePublishedValues);

}  // namespace quibex::downloader
