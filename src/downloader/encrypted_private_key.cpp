// The envelope of a passphrase-protected PKCS #8 key taken apart, its key derived and its
// contents decrypted by the system's cryptography, and the key read from them.
#include "downloader/encrypted_private_key.h"

#include <cstdint>
#include <utility>

namespace quibex::downloader {

namespace {

using namespace std::string_view_literals;

// The contents of the DER object identifiers that a key protected as openssl protects it names.
constexpr std::string_view kPbes2 = "\x2a\x86\x48\x86\xf7\x0d\x01\x05\x0d"sv;
constexpr std::string_view kPbkdf2 = "\x2a\x86\x48\x86\xf7\x0d\x01\x05\x0c"sv;
constexpr std::string_view kHmacWithSha256 = "\x2a\x86\x48\x86\xf7\x0d\x02\x09"sv;

// AES in CBC mode, by the size of its key.
struct AesCbc {
  std::string_view identifier;
  std::size_t keySize;
};
constexpr AesCbc kAesCbc[] = {
    {"\x60\x86\x48\x01\x65\x03\x04\x01\x02"sv, 16},
    {"\x60\x86\x48\x01\x65\x03\x04\x01\x16"sv, 24},
    {"\x60\x86\x48\x01\x65\x03\x04\x01\x2a"sv, 32},
};
constexpr std::size_t kAesBlock = 16;

enum Tag : unsigned char {
  kInteger = 0x02,
  kOctetString = 0x04,
  kNull = 0x05,
  kObjectIdentifier = 0x06,
  kSequence = 0x30,
};

// The DER elements of a constructed value, read one after the other. A reader whose bytes are
// not what it was asked for fails, and stays failed, so that a parse reads straight through and
// asks once at its end.
class DerReader {
 public:
  explicit DerReader(std::string_view der) : rest_(der) {}

  // The contents of the next element, which must have this tag.
  std::string_view take(Tag tag) {
    const std::optional<std::string_view> contents = next(tag);
    if (!contents) failed_ = true;
    return contents.value_or(std::string_view{});
  }
  // The contents of the next element when it has this tag; nullopt, and nothing taken, when not.
  std::optional<std::string_view> takeIf(Tag tag) {
    if (failed_ || rest_.empty() || static_cast<unsigned char>(rest_[0]) != tag) {
      return std::nullopt;
    }
    return take(tag);
  }
  // A non-negative INTEGER that fits in 32 bits.
  std::optional<std::uint32_t> number(std::string_view contents) {
    if (contents.empty() || contents.size() > 5 || (contents[0] & 0x80) != 0 ||
        (contents.size() == 5 && contents[0] != 0)) {
      failed_ = true;
      return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : contents) value = value << 8 | static_cast<unsigned char>(c);
    return value;
  }
  // True when every element was read as asked and nothing is left.
  bool whole() const { return !failed_ && rest_.empty(); }

 private:
  std::optional<std::string_view> next(Tag tag) {
    if (failed_ || rest_.size() < 2 || static_cast<unsigned char>(rest_[0]) != tag) {
      return std::nullopt;
    }
    std::size_t length = static_cast<unsigned char>(rest_[1]);
    std::size_t header = 2;
    if (length & 0x80) {
      // The long form, in at most three bytes: a key file is far smaller than 16 MiB.
      const std::size_t bytes = length & 0x7f;
      if (bytes == 0 || bytes > 3 || rest_.size() < 2 + bytes) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < bytes; ++i) {
        length = length << 8 | static_cast<unsigned char>(rest_[2 + i]);
      }
      header += bytes;
    }
    if (rest_.size() - header < length) return std::nullopt;
    const std::string_view contents = rest_.substr(header, length);
    rest_.remove_prefix(header + length);
    return contents;
  }

  std::string_view rest_;
  bool failed_ = false;
};

// What an EncryptedPrivateKeyInfo of PBES2 with PBKDF2 and AES-CBC says.
struct Envelope {
  std::string_view salt;
  std::uint32_t rounds = 0;
  std::size_t keySize = 0;
  std::string_view iv;
  std::string_view encrypted;
};

// The envelope's parts, or the fault: NoKey when the bytes are no EncryptedPrivateKeyInfo,
// OtherEncryption when it names another scheme than the one read.
PrivateKeyFault takeApart(std::string_view der, Envelope& envelope) {
  DerReader outer(der);
  DerReader info(outer.take(kSequence));
  if (!outer.whole()) return PrivateKeyFault::NoKey;
  DerReader algorithm(info.take(kSequence));
  envelope.encrypted = info.take(kOctetString);
  const std::string_view scheme = algorithm.take(kObjectIdentifier);
  DerReader schemeParameters(algorithm.take(kSequence));
  if (!info.whole() || !algorithm.whole()) return PrivateKeyFault::NoKey;
  if (scheme != kPbes2) return PrivateKeyFault::OtherEncryption;

  DerReader derivation(schemeParameters.take(kSequence));
  DerReader encryption(schemeParameters.take(kSequence));
  const std::string_view function = derivation.take(kObjectIdentifier);
  DerReader derivationParameters(derivation.take(kSequence));
  const std::string_view cipher = encryption.take(kObjectIdentifier);
  envelope.iv = encryption.take(kOctetString);
  if (!schemeParameters.whole() || !derivation.whole() || !encryption.whole()) {
    return PrivateKeyFault::NoKey;
  }
  if (function != kPbkdf2) return PrivateKeyFault::OtherEncryption;

  envelope.salt = derivationParameters.take(kOctetString);
  const std::optional<std::uint32_t> rounds =
      derivationParameters.number(derivationParameters.take(kInteger));
  std::optional<std::uint32_t> keyLength;
  if (const auto given = derivationParameters.takeIf(kInteger)) {
    keyLength = derivationParameters.number(*given);
  }
  // The pseudo-random function is HMAC-SHA-1 where none is named.
  std::string_view prf;
  if (const auto named = derivationParameters.takeIf(kSequence)) {
    DerReader prfIdentifier(*named);
    prf = prfIdentifier.take(kObjectIdentifier);
    prfIdentifier.takeIf(kNull);
    if (!prfIdentifier.whole()) return PrivateKeyFault::NoKey;
  }
  if (!derivationParameters.whole() || !rounds) return PrivateKeyFault::NoKey;
  if (prf != kHmacWithSha256) return PrivateKeyFault::OtherEncryption;

  for (const AesCbc& aes : kAesCbc) {
    if (cipher == aes.identifier) envelope.keySize = aes.keySize;
  }
  if (envelope.keySize == 0) return PrivateKeyFault::OtherEncryption;
  if ((keyLength && *keyLength != envelope.keySize) || envelope.iv.size() != kAesBlock ||
      envelope.salt.empty() || *rounds == 0 || envelope.encrypted.empty() ||
      envelope.encrypted.size() % kAesBlock != 0) {
    return PrivateKeyFault::NoKey;
  }
  if (*rounds > kMostKeyRounds) return PrivateKeyFault::OtherEncryption;
  envelope.rounds = *rounds;
  return PrivateKeyFault::None;
}

// The decrypted bytes without their PKCS #7 padding; nullopt when the padding is not whole,
// which is what a wrong passphrase nearly always leaves.
std::optional<std::string> withoutPadding(std::string decrypted) {
  const std::size_t padding = decrypted.empty() ? 0 : static_cast<unsigned char>(decrypted.back());
  if (padding == 0 || padding > kAesBlock || padding > decrypted.size()) return std::nullopt;
  for (std::size_t i = decrypted.size() - padding; i < decrypted.size(); ++i) {
    if (static_cast<unsigned char>(decrypted[i]) != padding) return std::nullopt;
  }
  decrypted.resize(decrypted.size() - padding);
  return decrypted;
}

PrivateKeyReading fault(PrivateKeyFault why) { return {std::nullopt, why}; }

}  // namespace

PrivateKeyReading readPrivateKey(const KeyDecryption& cryptography, std::string_view pem,
                                 const std::optional<std::string>& passphrase) {
  if (std::optional<PrivateKey> key = privateKeyFromPem(pem)) return {std::move(key)};
  const std::optional<std::string> der = pemBlock(pem, "ENCRYPTED PRIVATE KEY");
  if (!der) {
    const bool olderEncryption = pem.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos;
    return fault(olderEncryption ? PrivateKeyFault::OtherEncryption : PrivateKeyFault::NoKey);
  }
  Envelope envelope;
  if (const PrivateKeyFault why = takeApart(*der, envelope); why != PrivateKeyFault::None) {
    return fault(why);
  }
  if (!passphrase) return fault(PrivateKeyFault::NeedsPassphrase);
  const std::string key =
      cryptography.pbkdf2HmacSha256(*passphrase, envelope.salt, envelope.rounds, envelope.keySize);
  const std::optional<std::string> contents =
      withoutPadding(cryptography.decryptAesCbc(key, envelope.iv, envelope.encrypted));
  if (!contents) return fault(PrivateKeyFault::WrongPassphrase);
  if (std::optional<PrivateKey> opened = privateKeyFromInfo(*contents)) return {std::move(opened)};
  // Contents that are one whole DER value were opened: they are a key of another kind. Anything
  // else is what a wrong passphrase decrypts to, its padding whole by chance.
  DerReader value(*contents);
  value.take(kSequence);
  return fault(value.whole() ? PrivateKeyFault::NoKey : PrivateKeyFault::WrongPassphrase);
}

}  // namespace quibex::downloader
