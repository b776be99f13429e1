// The encodings around a list's signature: base64, PEM, a P-256 public key in its
// SubjectPublicKeyInfo, and an ECDSA signature in DER or as r and s.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibex::downloader {

std::string encodeBase64(std::string_view bytes);
// nullopt for anything but padded base64 without blanks or line ends, and for a last digit whose
// bits beyond the bytes are not zero: bytes have one text, the one that encodeBase64 writes.
std::optional<std::string> decodeBase64(std::string_view text);

// The DER bytes of the first PEM block with this label ("PUBLIC KEY", "EC PRIVATE KEY"), its
// base64 lines joined; nullopt when there is none, or its body is not base64.
std::optional<std::string> pemBlock(std::string_view pem, std::string_view label);

// An ECDSA public key on the curve P-256, as openssl writes it (uncompressed point).
struct PublicKey {
  std::string subjectPublicKeyInfo;  // DER, the bytes whose SHA-256 names the key
  std::string point;                 // 65 bytes: 0x04, X, Y
};

// The key in a PEM "PUBLIC KEY" block, or in its DER; nullopt when there is none, or it is no
// P-256 key.
std::optional<PublicKey> publicKeyFromPem(std::string_view pem);
std::optional<PublicKey> publicKeyFromInfo(std::string_view subjectPublicKeyInfo);
// The keys of every PEM "PUBLIC KEY" block in pem, in their order; empty when there is none, or
// when any one of them is no P-256 key: a set of keys is taken whole or not at all.
std::vector<PublicKey> publicKeysFromPem(std::string_view pem);

// An ECDSA P-256 private key with its public point, as openssl writes one without a passphrase:
// a PEM "EC PRIVATE KEY" block (SEC 1, `openssl ecparam -name prime256v1 -genkey -noout`) that
// names the curve, or a "PRIVATE KEY" block (PKCS #8, `openssl genpkey`); either holds the public
// key. nullopt for any other key or form; a key protected by a passphrase is read by
// encrypted_private_key.h.
struct PrivateKey {
  std::string scalar;  // 32 bytes, big-endian
  std::string point;   // 65 bytes: 0x04, X, Y
};
std::optional<PrivateKey> privateKeyFromPem(std::string_view pem);
// The key in the DER of a PKCS #8 PrivateKeyInfo, as a "PRIVATE KEY" block holds it.
std::optional<PrivateKey> privateKeyFromInfo(std::string_view der);
// The SubjectPublicKeyInfo of an uncompressed P-256 point.
std::string subjectPublicKeyInfo(std::string_view point);

// r and s, 32 bytes each, big-endian: the form in which the systems' interfaces take and give
// an ECDSA P-256 signature.
using RawSignature = std::array<unsigned char, 64>;

// A DER ECDSA-Sig-Value (SEQUENCE of the INTEGERs r and s), as openssl makes it; nullopt when
// the bytes are anything else.
std::optional<RawSignature> rawSignatureFromDer(std::string_view der);
std::string derFromRawSignature(const RawSignature& raw);

// Bytes as lowercase hexadecimal digits.
std::string hexDigits(std::string_view bytes);

}  // namespace quibex::downloader
