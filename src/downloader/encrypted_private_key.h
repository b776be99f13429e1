// A list's private key read from its PEM file in every form that the checker signs with: the
// unencrypted ones of signature_encoding.h, and a PKCS #8 key protected by a passphrase.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "downloader/key_decryption.h"
#include "downloader/signature_encoding.h"

namespace quibex::downloader {

// Why a PEM file gave no key.
enum class PrivateKeyFault {
  None,
  NoKey,             // no P-256 private key in a form that is read, or a damaged one
  NeedsPassphrase,   // an "ENCRYPTED PRIVATE KEY" that no passphrase was given for
  OtherEncryption,   // encrypted otherwise than PBES2 with PBKDF2, HMAC-SHA-256 and AES-CBC
  WrongPassphrase,   // the passphrase does not open it
};

struct PrivateKeyReading {
  std::optional<PrivateKey> key;
  PrivateKeyFault fault = PrivateKeyFault::None;  // None exactly when there is a key
};

// The most rounds of PBKDF2 that a key is opened with: far beyond what openssl writes (2,048)
// and what password managers advise, and few enough that a damaged count does not hold the
// signing step for hours.
inline constexpr unsigned kMostKeyRounds = 10'000'000;

// The key in pem: an unencrypted one as privateKeyFromPem reads it, or an "ENCRYPTED PRIVATE KEY"
// block (PKCS #8 EncryptedPrivateKeyInfo) as `openssl pkcs8 -topk8 -v2 aes-256-cbc` and
// `openssl genpkey -aes-256-cbc` write it: PBES2, its key derived by PBKDF2 with HMAC-SHA-256 in
// at most kMostKeyRounds rounds, and AES-128, -192 or -256 in CBC mode. passphrase is its bytes,
// none when none was given; cryptography derives and decrypts. A "Proc-Type: 4,ENCRYPTED" block
// (openssl's older encryption of a SEC 1 key) is OtherEncryption.
PrivateKeyReading readPrivateKey(const KeyDecryption& cryptography, std::string_view pem,
                                 const std::optional<std::string>& passphrase);

}  // namespace quibex::downloader
