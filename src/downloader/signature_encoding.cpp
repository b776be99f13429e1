// base64, PEM, the P-256 key's fixed DER and the signature's DER, written out for the one key
// type that lists are signed with.
#include "downloader/signature_encoding.h"

#include <algorithm>

namespace quibex::downloader {

namespace {

// The byte strings hold NUL bytes: their length is the literal's, not up to the first NUL.
using namespace std::string_literals;
using namespace std::string_view_literals;

constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// AlgorithmIdentifier { id-ecPublicKey, prime256v1 }: an ECDSA key on the curve P-256.
constexpr std::string_view kP256Algorithm =
    "\x30\x13\x06\x07\x2a\x86\x48\xce\x3d\x02\x01\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07"sv;
// The curve's name, prime256v1, as the SEC 1 key's [0] parameters hold it.
constexpr std::string_view kP256Curve = kP256Algorithm.substr(11);

// SubjectPublicKeyInfo { kP256Algorithm, BIT STRING } up to the point, which is all that varies
// from one P-256 key to another.
const std::string kP256InfoPrefix = "\x30\x59"s + std::string(kP256Algorithm) + "\x03\x42\x00"s;
constexpr std::size_t kPointSize = 65;
constexpr std::size_t kScalarSize = 32;

// A private key in a form whose DER is its prefix, the scalar, its middle and the point: the
// same bytes for every P-256 key written so.
struct PrivateKeyForm {
  std::string_view label;
  std::string prefix;
  std::string middle;
};

// ECPrivateKey { version 1, privateKey OCTET STRING (32), [0] curve, [1] BIT STRING (point) }
// (SEC 1), as openssl ecparam -genkey writes it; and the same key without its [0], which the
// algorithm names, inside PrivateKeyInfo { version 0, kP256Algorithm, OCTET STRING } (PKCS #8,
// unencrypted), as openssl genpkey and openssl pkcs8 -topk8 -nocrypt write it.
const PrivateKeyForm kPrivateKeyForms[] = {
    {"EC PRIVATE KEY", "\x30\x77\x02\x01\x01\x04\x20"s,
     "\xa0\x0a"s + std::string(kP256Curve) + "\xa1\x44\x03\x42\x00"s},
    {"PRIVATE KEY",
     "\x30\x81\x87\x02\x01\x00"s + std::string(kP256Algorithm) +
         "\x04\x6d\x30\x6b\x02\x01\x01\x04\x20"s,
     "\xa1\x44\x03\x42\x00"s},
};
const PrivateKeyForm& kPkcs8Form = kPrivateKeyForms[1];

std::optional<PrivateKey> privateKeyFromDer(const PrivateKeyForm& form, std::string_view der) {
  const std::size_t pointAt = form.prefix.size() + kScalarSize + form.middle.size();
  if (der.size() != pointAt + kPointSize || !der.starts_with(form.prefix) ||
      der.compare(pointAt - form.middle.size(), form.middle.size(), form.middle) != 0 ||
      der[pointAt] != '\x04') {
    return std::nullopt;
  }
  return PrivateKey{std::string(der.substr(form.prefix.size(), kScalarSize)),
                    std::string(der.substr(pointAt))};
}

int digitValue(char c) {
  const std::size_t at = kBase64Digits.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// An INTEGER of the signature, its sign byte dropped, as 32 bytes; false when it does not fit
// or is not written in the fewest bytes.
bool readInteger(std::string_view& der, unsigned char* out) {
  if (der.size() < 2 || der[0] != 0x02) return false;
  const std::size_t length = static_cast<unsigned char>(der[1]);
  if (length == 0 || length > 33 || der.size() < 2 + length) return false;
  std::string_view value = der.substr(2, length);
  der.remove_prefix(2 + length);
  if (static_cast<unsigned char>(value[0]) & 0x80) return false;  // negative
  if (value.size() > 1 && value[0] == 0 && !(static_cast<unsigned char>(value[1]) & 0x80)) {
    return false;  // a zero byte that no sign bit needs
  }
  if (value.size() == 33) {
    if (value[0] != 0) return false;
    value.remove_prefix(1);
  }
  std::fill(out, out + 32, 0);
  std::copy(value.begin(), value.end(), out + 32 - value.size());
  return true;
}

std::string integerDer(const unsigned char* value) {
  std::size_t first = 0;
  while (first < 31 && value[first] == 0) ++first;
  std::string bytes(reinterpret_cast<const char*>(value) + first, 32 - first);
  if (static_cast<unsigned char>(bytes[0]) & 0x80) bytes.insert(bytes.begin(), '\0');
  return std::string{'\x02', static_cast<char>(bytes.size())} + bytes;
}

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    text += kBase64Digits[(value >> 18) & 63];
    text += kBase64Digits[(value >> 12) & 63];
    text += i + 1 < bytes.size() ? kBase64Digits[(value >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kBase64Digits[value & 63] : '=';
  }
  return text;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t padding = last ? std::count(text.end() - 2, text.end(), '=') : 0;
    if (padding == 1 && text[i + 3] != '=') return std::nullopt;
    unsigned value = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const int digit = j >= 4 - padding ? 0 : digitValue(text[i + j]);
      if (digit < 0) return std::nullopt;
      value = value << 6 | static_cast<unsigned>(digit);
    }
    // The bits that padding leaves over must be zero, so that bytes have one text only.
    if (padding > 0 && (value & (padding == 2 ? 0xFFFFu : 0xFFu)) != 0) return std::nullopt;
    bytes += static_cast<char>(value >> 16);
    if (padding < 2) bytes += static_cast<char>(value >> 8 & 0xFF);
    if (padding < 1) bytes += static_cast<char>(value & 0xFF);
  }
  return bytes;
}

std::optional<std::string> pemBlock(std::string_view pem, std::string_view label) {
  const std::string begin = "-----BEGIN " + std::string(label) + "-----";
  const std::string end = "-----END " + std::string(label) + "-----";
  const std::size_t from = pem.find(begin);
  if (from == std::string_view::npos) return std::nullopt;
  const std::size_t to = pem.find(end, from);
  if (to == std::string_view::npos) return std::nullopt;
  std::string body;
  for (const char c : pem.substr(from + begin.size(), to - from - begin.size())) {
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') body += c;
  }
  return decodeBase64(body);
}

std::optional<PublicKey> publicKeyFromPem(std::string_view pem) {
  const std::optional<std::string> der = pemBlock(pem, "PUBLIC KEY");
  return der ? publicKeyFromInfo(*der) : std::nullopt;
}

std::vector<PublicKey> publicKeysFromPem(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
  std::vector<PublicKey> keys;
  for (std::size_t from = pem.find(kBegin); from != std::string_view::npos;
       from = pem.find(kBegin, from + kBegin.size())) {
    const std::optional<PublicKey> key = publicKeyFromPem(pem.substr(from));
    if (!key) return {};
    keys.push_back(*key);
  }
  return keys;
}

std::optional<PublicKey> publicKeyFromInfo(std::string_view der) {
  if (der.size() != kP256InfoPrefix.size() + kPointSize || !der.starts_with(kP256InfoPrefix) ||
      der[kP256InfoPrefix.size()] != '\x04') {
    return std::nullopt;
  }
  return PublicKey{std::string(der), std::string(der.substr(kP256InfoPrefix.size()))};
}

std::optional<PrivateKey> privateKeyFromPem(std::string_view pem) {
  for (const PrivateKeyForm& form : kPrivateKeyForms) {
    const std::optional<std::string> der = pemBlock(pem, form.label);
    if (!der) continue;
    if (std::optional<PrivateKey> key = privateKeyFromDer(form, *der)) return key;
  }
  return std::nullopt;
}

std::optional<PrivateKey> privateKeyFromInfo(std::string_view der) {
  return privateKeyFromDer(kPkcs8Form, der);
}

std::string subjectPublicKeyInfo(std::string_view point) {
  return std::string(kP256InfoPrefix) + std::string(point);
}

std::optional<RawSignature> rawSignatureFromDer(std::string_view der) {
  if (der.size() < 2 || der[0] != 0x30 || static_cast<unsigned char>(der[1]) != der.size() - 2) {
    return std::nullopt;
  }
  der.remove_prefix(2);
  RawSignature raw{};
  if (!readInteger(der, raw.data()) || !readInteger(der, raw.data() + 32) || !der.empty()) {
    return std::nullopt;
  }
  return raw;
}

std::string derFromRawSignature(const RawSignature& raw) {
  const std::string body = integerDer(raw.data()) + integerDer(raw.data() + 32);
  return std::string{'\x30', static_cast<char>(body.size())} + body;
}

std::string hexDigits(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace quibex::downloader
