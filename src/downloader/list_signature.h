// The signature file beside a list (<list>.sig): its format, and whether it holds for a list and
// the trusted public keys on a given day. The publishers' guide describes the format for openssl
// alone. The file is one or more blocks of four lines, one after the other:
//
//   quibex-list-signature 1
//   key sha256:<the SHA-256 of the public key's SubjectPublicKeyInfo DER, 64 hex digits>
//   expires <YYYY-MM-DD>
//   signature <base64 of the DER ECDSA P-256 signature>
//
// Each line ends with LF. A block's signature is over SHA-256 of the block's first three lines,
// their line ends included, followed by the list's exact bytes: the expiry and the key are signed
// with the list. A block holds through its expiry day, in UTC, and the file holds when one block
// by a trusted key holds. Several blocks let a publisher sign with an old and a new key while
// users' downloaders trust either, and publish a new list's signature beside the old list's
// before the new list itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "downloader/signature_check.h"
#include "downloader/signature_encoding.h"

namespace quibex::downloader {

// The blocks a signature file may hold: a block for each of two keys during a change of keys,
// for the list online and the list about to replace it, and room to spare.
constexpr std::size_t kSignatureMaxBlocks = 8;
// The longest block: its four lines with the key's 64 digits, a date, and the base64 of the
// longest DER signature of P-256 (72 bytes, 96 characters).
constexpr std::size_t kSignatureBlockMaxBytes = 24 + 76 + 19 + 107;
// A signature file is a few hundred bytes a block; anything larger is not one.
constexpr std::size_t kSignatureMaxBytes = kSignatureMaxBlocks * kSignatureBlockMaxBytes;

// The days that a signature is good for when the publisher names no expiry.
constexpr int kDefaultSignatureDays = 90;
// The farthest a signature's expiry may lie ahead when it is made. Whoever controls the server,
// its cache or a mirror can keep serving a signed list until its signature expires, so that an
// older list tells users that an older version is new; a year bounds how long.
constexpr int kMaxSignatureDays = 366;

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
  std::optional<HeldSignature> held;    // the block that holds, when nothing is wrong
};

// One block of a signature file, as it was read.
struct SignatureBlock {
  std::string_view text;    // its four lines
  std::string_view header;  // its first three lines, which are signed with the list
  std::string key;          // the key that made it, as keyName names it
  std::chrono::sys_days expires;
  RawSignature signature;
};

// The blocks of a signature file in their order, at least one and at most kSignatureMaxBlocks;
// nullopt when the file is anything else, and then problem says what is wrong, for the report.
// The blocks' texts point into file.
std::optional<std::vector<SignatureBlock>> parseSignatureFile(std::string_view file,
                                                              std::string& problem);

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

// Checks the signature file (none: there is none) against the list and the trusted keys (at least
// one), on the day today. The system's cryptography checks the signatures themselves. When
// several blocks hold, the one that holds longest is told, the first of them on a tie. When none
// holds, the fault told is the one of the block that came closest to holding: a trusted key's
// block for this very list that expired, before a trusted key's block that does not hold for the
// list, before blocks by other keys alone.
SignatureVerdict verifyListSignature(const SignatureCheck& cryptography, std::string_view list,
                                     const std::optional<std::string>& signature,
                                     std::span<const PublicKey> keys, std::chrono::sys_days today);

}  // namespace quibex::downloader
