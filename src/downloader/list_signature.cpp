// Reading and writing the signature file, and the order in which its faults are told.
#include "downloader/list_signature.h"

#include <utility>

#include "text_util/ascii_text.h"

namespace quibex::downloader {

namespace {

constexpr std::string_view kFirstLine = "quibex-list-signature 1\n";
constexpr std::string_view kKeyPrefix = "key sha256:";
constexpr std::string_view kExpiresPrefix = "expires ";
constexpr std::string_view kSignaturePrefix = "signature ";

struct SignatureLines {
  std::string_view header;  // the first three lines
  std::string keyName;
  std::chrono::sys_days expires;
  RawSignature signature;
};

// The next line of text, without its LF; false when no LF ends it or it does not start with
// prefix.
bool takeLine(std::string_view& text, std::string_view prefix, std::string_view& value) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || !text.starts_with(prefix)) return false;
  value = text.substr(prefix.size(), end - prefix.size());
  text.remove_prefix(end + 1);
  return true;
}

std::optional<SignatureLines> parseSignatureFile(std::string_view file, std::string& problem) {
  std::string_view rest = file;
  std::string_view key;
  std::string_view expires;
  std::string_view signature;
  if (!rest.starts_with(kFirstLine)) {
    problem = "it does not start with the line \"quibex-list-signature 1\"";
    return std::nullopt;
  }
  rest.remove_prefix(kFirstLine.size());
  if (!takeLine(rest, kKeyPrefix, key) || key.size() != 64 ||
      key.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    problem = "its second line is not \"key sha256:\" and 64 hexadecimal digits";
    return std::nullopt;
  }
  if (!takeLine(rest, kExpiresPrefix, expires) || !parseDate(expires)) {
    problem = "its third line is not \"expires\" and a date YYYY-MM-DD";
    return std::nullopt;
  }
  const std::string_view header = file.substr(0, file.size() - rest.size());
  if (!takeLine(rest, kSignaturePrefix, signature) || !rest.empty()) {
    problem = "its fourth and last line is not \"signature\" and the signature";
    return std::nullopt;
  }
  const std::optional<std::string> der = decodeBase64(signature);
  const std::optional<RawSignature> raw = der ? rawSignatureFromDer(*der) : std::nullopt;
  if (!raw) {
    problem = "its signature is not a base64 DER ECDSA signature";
    return std::nullopt;
  }
  return SignatureLines{header, std::string(key), *parseDate(expires), *raw};
}

SignatureVerdict refused(SignatureFault fault, std::string detail) {
  return {fault, std::move(detail), std::nullopt};
}

}  // namespace

const char* signatureFaultName(SignatureFault fault) {
  return fault == SignatureFault::AnotherKey ? "another key" : signatureFaultKind(fault);
}

const char* signatureFaultKind(SignatureFault fault) {
  switch (fault) {
    case SignatureFault::None:
      return "none";
    case SignatureFault::Changed:
      return "changed";
    case SignatureFault::AnotherKey:
      return "another-key";
    case SignatureFault::Expired:
      return "expired";
    case SignatureFault::Malformed:
      return "malformed";
  }
  return "malformed";
}

std::optional<std::chrono::sys_days> parseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) {
    const std::optional<std::uint64_t> value = readDecimal(ascii(text.substr(from, count)));
    return value ? static_cast<int>(*value) : -1;
  };
  const int year = number(0, 4);
  const int month = number(5, 2);
  const int day = number(8, 2);
  if (year < 0 || month < 0 || day < 0) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date);
}

std::string formatDate(std::chrono::sys_days day) {
  const std::chrono::year_month_day date(day);
  // The signature's dates lie between the years 1 and 9999, as readDate takes them.
  return paddedDigits(static_cast<std::uint64_t>(static_cast<int>(date.year())), Digits::Decimal,
                      4) +
         "-" + paddedDigits(static_cast<unsigned>(date.month()), Digits::Decimal, 2) + "-" +
         paddedDigits(static_cast<unsigned>(date.day()), Digits::Decimal, 2);
}

std::chrono::sys_days todayUtc() {
  // The system clock counts Unix time, which is UTC.
  return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
}

std::string keyName(const SignatureCheck& cryptography, const PublicKey& key) {
  return "sha256:" + hexDigits(cryptography.sha256(key.subjectPublicKeyInfo));
}

std::string signedHeader(const SignatureCheck& cryptography, const PublicKey& key,
                         std::chrono::sys_days expires) {
  return std::string(kFirstLine) + std::string(kKeyPrefix) +
         hexDigits(cryptography.sha256(key.subjectPublicKeyInfo)) + "\n" +
         std::string(kExpiresPrefix) + formatDate(expires) + "\n";
}

std::string signedMessage(std::string_view header, std::string_view list) {
  return std::string(header) + std::string(list);
}

std::string signatureFile(std::string_view header, std::string_view derSignature) {
  return std::string(header) + std::string(kSignaturePrefix) + encodeBase64(derSignature) + "\n";
}

bool isSignatureFile(std::string_view file) { return file.starts_with(kFirstLine); }

SignatureVerdict verifyListSignature(const SignatureCheck& cryptography, std::string_view list,
                                     const std::optional<std::string>& signature,
                                     const PublicKey& key, std::chrono::sys_days today) {
  if (!signature) return refused(SignatureFault::None, "the list has no signature beside it");
  std::string problem;
  const std::optional<SignatureLines> lines = parseSignatureFile(*signature, problem);
  if (!lines) {
    return refused(SignatureFault::Malformed, "the signature file is malformed: " + problem);
  }
  const std::string trusted = keyName(cryptography, key);
  const std::string signer = "sha256:" + lines->keyName;
  if (signer != trusted) {
    return refused(SignatureFault::AnotherKey,
                   "signed by another key (" + signer + "), not by " + trusted);
  }
  if (!cryptography.signatureHolds(key, signedMessage(lines->header, list), lines->signature)) {
    return refused(
        SignatureFault::Changed,
        "the signature does not hold: the list or its signature was changed after signing");
  }
  if (today > lines->expires) {
    return refused(SignatureFault::Expired,
                   "the signature expired at the end of " + formatDate(lines->expires) + " (UTC)");
  }
  return {std::nullopt,
          "signed by " + trusted + ", good through " + formatDate(lines->expires) + " (UTC)",
          HeldSignature{trusted, lines->expires}};
}

}  // namespace quibex::downloader
