// The signature file beside a list (<list>.sig): its format, and whether it holds for a list and
// a public key on a given day. The publishers' guide describes the format for openssl alone.
//
//   quibex-list-signature 1
//   key sha256:<the SHA-256 of the public key's SubjectPublicKeyInfo DER, 64 hex digits>
//   expires <YYYY-MM-DD>
//   signature <base64 of the DER ECDSA P-256 signature>
//
// Each line ends with LF. The signature is over SHA-256 of the file's first three lines, their
// line ends included, followed by the list's exact bytes: the expiry and the key are signed
// with the list. The signature holds through the expiry day, in UTC.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "downloader/signature_check.h"
#include "downloader/signature_encoding.h"

namespace quibex::downloader {

// A signature file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kSignatureMaxBytes = 1024;

// The days that a signature is good for when the publisher names no expiry.
constexpr int kDefaultSignatureDays = 90;

// What is wrong with a list's signature.
enum class SignatureFault { None, Changed, AnotherKey, Expired, Malformed };

// As reports say it: "none", "changed", "another key", "expired", "malformed".
const char* signatureFaultName(SignatureFault fault);
// The same, stable for JSON: "none", "changed", "another-key", "expired", "malformed".
const char* signatureFaultKind(SignatureFault fault);

// A signature that holds: the key that made it, as keyName names it, and its last good day.
struct HeldSignature {
  std::string key;
  std::chrono::sys_days expires;
};

struct SignatureVerdict {
  std::optional<SignatureFault> fault;  // none: it holds
  std::string detail;                   // one line, for the report
  std::optional<HeldSignature> held;    // what holds, when nothing is wrong
};

// A date YYYY-MM-DD; nullopt for anything else, or a day that the calendar has not.
std::optional<std::chrono::sys_days> parseDate(std::string_view text);
std::string formatDate(std::chrono::sys_days day);

// Today in UTC, by the system's clock.
std::chrono::sys_days todayUtc();

// A key as the reports name it, "sha256:" and the SHA-256 of its SubjectPublicKeyInfo in hex: the
// key line's name for it.
std::string keyName(const SignatureCheck& cryptography, const PublicKey& key);

// The first three lines of the file, which are signed with the list; cryptography names the key.
std::string signedHeader(const SignatureCheck& cryptography, const PublicKey& key,
                         std::chrono::sys_days expires);
// What the signature is made over: the header, then the list.
std::string signedMessage(std::string_view header, std::string_view list);
// The whole file, the DER signature on its last line.
std::string signatureFile(std::string_view header, std::string_view derSignature);

// Whether file is in this format as far as its first line tells: what a program without a key
// can know of a signature file, where a server may answer any address with some page.
bool isSignatureFile(std::string_view file);

// Checks the signature file (none: there is none) against the list and the key, on the day
// today. The system's cryptography checks the signature itself.
SignatureVerdict verifyListSignature(const SignatureCheck& cryptography, std::string_view list,
                                     const std::optional<std::string>& signature,
                                     const PublicKey& key, std::chrono::sys_days today);

}  // namespace quibex::downloader
