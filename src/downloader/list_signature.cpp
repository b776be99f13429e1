// Reading and writing the signature file, and the order in which its faults are told.
#include "downloader/list_signature.h"

#include <algorithm>
#include <utility>

#include "text_util/ascii_text.h"

namespace quibex::downloader {

namespace {

// The first line is matched together with its LF, so a line such as "quibex-list-signature 10" or
// one ending in CR does not pass starts_with.
constexpr std::string_view kFirstLine = "quibex-list-signature 1\n";
constexpr std::string_view kKeyPrefix = "key sha256:";
constexpr std::string_view kExpiresPrefix = "expires ";
constexpr std::string_view kSignaturePrefix = "signature ";

// Ties the header's limit to these prefixes: 24 bytes for the first line, 11+64+1=76 for the key
// line, 8+10+1=19 for the expiry line and 10+96+1=107 for the signature line, so changing a prefix
// stops the build until the limit agrees.
static_assert(kSignatureBlockMaxBytes == kFirstLine.size() + kKeyPrefix.size() + 64 + 1 +
                                            kExpiresPrefix.size() + 10 + 1 +
                                            kSignaturePrefix.size() + 96 + 1);

// The next line of text, without its LF; false when no LF ends it or it does not start with
// prefix.
bool takeLine(std::string_view& text, std::string_view prefix, std::string_view& value) {
  // No prefix holds an LF, so a text that starts with prefix has its first LF at or past
  // prefix.size(), and the subtraction below cannot wrap.
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || !text.starts_with(prefix)) return false;
  value = text.substr(prefix.size(), end - prefix.size());
  // The LF goes too, so the next call starts at the next line.
  text.remove_prefix(end + 1);
  return true;
}

// A line of the file as a problem names it: the first block's lines as in a file of one block.
std::string lineOf(std::size_t block, const char* ordinal) {
  // Block 1 reads "its second line", block 2 "the second line of its block 2".
  if (block == 1) return std::string("its ") + ordinal + " line";
  return std::string("the ") + ordinal + " line of its block " + std::to_string(block);
}

// The block at the start of rest, taken from it; block counts from 1.
std::optional<SignatureBlock> takeBlock(std::string_view& rest, std::size_t block,
                                        std::string& problem) {
  // Kept so that header and text can be cut from it by how much of rest has been taken.
  const std::string_view start = rest;
  std::string_view key;
  std::string_view expires;
  std::string_view signature;
  if (!rest.starts_with(kFirstLine)) {
    problem = (block == 1 ? std::string("it") : "its block " + std::to_string(block)) +
              " does not start with the line \"quibex-list-signature 1\"";
    return std::nullopt;
  }
  rest.remove_prefix(kFirstLine.size());
  // Exactly 64 lowercase digits: an uppercase hex digit or a 63-digit key is refused.
  if (!takeLine(rest, kKeyPrefix, key) || key.size() != 64 ||
      key.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    problem = lineOf(block, "second") + " is not \"key sha256:\" and 64 hexadecimal digits";
    return std::nullopt;
  }
  if (!takeLine(rest, kExpiresPrefix, expires) || !parseDate(expires)) {
    problem = lineOf(block, "third") + " is not \"expires\" and a date YYYY-MM-DD";
    return std::nullopt;
  }
  // The bytes taken so far, the first three lines with their LFs: what signedMessage puts before
  // the list.
  const std::string_view header = start.substr(0, start.size() - rest.size());
  if (!takeLine(rest, kSignaturePrefix, signature)) {
    problem = lineOf(block, "fourth") + " is not \"signature\" and the signature";
    return std::nullopt;
  }
  // A line that is not base64 and base64 that rawSignatureFromDer does not take both end in the
  // same problem.
  const std::optional<std::string> der = decodeBase64(signature);
  const std::optional<RawSignature> raw = der ? rawSignatureFromDer(*der) : std::nullopt;
  if (!raw) {
    problem = (block == 1 ? std::string("its signature") : "the signature of its block " +
                                                                std::to_string(block)) +
              " is not a base64 DER ECDSA signature";
    return std::nullopt;
  }
  // Both views point into the caller's file; the key gets "sha256:" so it compares equal to
  // keyName's form.
  return SignatureBlock{start.substr(0, start.size() - rest.size()), header,
                        "sha256:" + std::string(key), *parseDate(expires), *raw};
}

// Names joined with a word between them: "a", "a or b", "a, b or c".
std::string joined(const std::vector<std::string>& names, const char* lastSeparator) {
  // With " or ", {"a","b","c"} gives "a, b or c": only at i=2, the last, is lastSeparator used; no
  // names give "".
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? lastSeparator : ", ";
    text += names[i];
  }
  return text;
}

// A refusal never carries a held signature.
SignatureVerdict refused(SignatureFault fault, std::string detail) {
  return {fault, std::move(detail), std::nullopt};
}

}  // namespace

const char* signatureFaultName(SignatureFault fault) {
  // Only AnotherKey reads differently from signatureFaultKind, with a space instead of the hyphen.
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
  // Reached only by a value outside the five enumerators.
  return "malformed";
}

std::optional<std::chrono::sys_days> parseDate(std::string_view text) {
  // Only the shape is checked here; the fields' digits are left to readDecimal.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) {
    // A field that readDecimal does not read becomes -1, which refuses the whole date below.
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
  // A month 13, a day 0, or a day past its month's length (a February 29 outside a leap year too)
  // fails here.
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

// floor, unlike a cast, rounds a time before the epoch down to its own day as well.
std::chrono::sys_days todayUtc() {
  // The system clock counts Unix time, which is UTC.
  return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
}

std::string keyName(const SignatureCheck& cryptography, const PublicKey& key) {
  // verifyListSignature compares this with a block's key by exact string equality, so both must
  // spell the key alike.
  return "sha256:" + hexDigits(cryptography.sha256(key.subjectPublicKeyInfo));
}

std::string signedHeader(const SignatureCheck& cryptography, const PublicKey& key,
                         std::chrono::sys_days expires) {
  // The same three lines takeBlock slices off as a block's header, so a file built on this parses
  // back to the header that was signed.
  return std::string(kFirstLine) + std::string(kKeyPrefix) +
         hexDigits(cryptography.sha256(key.subjectPublicKeyInfo)) + "\n" +
         std::string(kExpiresPrefix) + formatDate(expires) + "\n";
}

std::string signedMessage(std::string_view header, std::string_view list) {
  return std::string(header) + std::string(list);
}

std::string signatureFile(std::string_view header, std::string_view derSignature) {
  // One block; more blocks are files of this kind put one after the other.
  return std::string(header) + std::string(kSignaturePrefix) + encodeBase64(derSignature) + "\n";
}

// Only the first line is looked at; the rest may still fail parseSignatureFile.
bool isSignatureFile(std::string_view file) { return file.starts_with(kFirstLine); }

std::optional<std::vector<SignatureBlock>> parseSignatureFile(std::string_view file,
                                                              std::string& problem) {
  std::vector<SignatureBlock> blocks;
  std::string_view rest = file;
  // A do-while takes at least one block, so an empty file fails as one that does not start with
  // the first line.
  do {
    // Checked before taking a block, so a ninth is refused even when well formed, while eight that
    // end the file pass.
    if (blocks.size() == kSignatureMaxBlocks) {
      problem = "it holds more than " + std::to_string(kSignatureMaxBlocks) + " blocks";
      return std::nullopt;
    }
    // Blocks are numbered from 1 for the problem's wording.
    std::optional<SignatureBlock> block = takeBlock(rest, blocks.size() + 1, problem);
    if (!block) return std::nullopt;
    blocks.push_back(std::move(*block));
  } while (!rest.empty());
  return blocks;
}

SignatureVerdict verifyListSignature(const SignatureCheck& cryptography, std::string_view list,
                                     const std::optional<std::string>& signature,
                                     std::span<const PublicKey> keys, std::chrono::sys_days today) {
  // Fault None, unlike an empty fault, refuses the list: there is no signature at all.
  if (!signature) return refused(SignatureFault::None, "the list has no signature beside it");
  std::string problem;
  const std::optional<std::vector<SignatureBlock>> blocks = parseSignatureFile(*signature, problem);
  if (!blocks) {
    return refused(SignatureFault::Malformed, "the signature file is malformed: " + problem);
  }
  std::vector<std::string> trusted;
  // trusted[k] names keys[k], so the index found below picks the key to check with.
  for (const PublicKey& key : keys) trusted.push_back(keyName(cryptography, key));
  // Each block by a trusted key is checked; the others are only named.
  const SignatureBlock* holding = nullptr;
  const SignatureBlock* expired = nullptr;
  bool trustedKeySigned = false;
  std::vector<std::string> signers;
  for (const SignatureBlock& block : *blocks) {
    std::size_t k = 0;
    while (k < trusted.size() && trusted[k] != block.key) ++k;
    // No trusted key made this block: its key is kept once, in the order first seen, for the
    // AnotherKey detail.
    if (k == trusted.size()) {
      if (std::find(signers.begin(), signers.end(), block.key) == signers.end()) {
        signers.push_back(block.key);
      }
      continue;
    }
    // Set before the check, so a trusted key's block that does not hold counts as Changed rather
    // than AnotherKey.
    trustedKeySigned = true;
    if (!cryptography.signatureHolds(keys[k], signedMessage(block.header, list),
                                     block.signature)) {
      continue;
    }
    // Strict comparison: on its expiry day the block still holds. Of two blocks with the same
    // expiry, the strict > below keeps the first.
    const SignatureBlock*& best = today > block.expires ? expired : holding;
    if (!best || block.expires > best->expires) best = &block;
  }
  // Only a file of several blocks says so, so that one of a single block reads as it always has.
  const std::string ofAll =
      blocks->size() == 1 ? ""
                          : "; none of the file's " + std::to_string(blocks->size()) +
                                " blocks holds";
  // A holding block wins over an expired one, whatever their order in the file.
  if (holding) {
    return {std::nullopt,
            "signed by " + holding->key + ", good through " + formatDate(holding->expires) +
                " (UTC)",
            HeldSignature{holding->key, holding->expires}};
  }
  if (expired) {
    return refused(SignatureFault::Expired, "the signature expired at the end of " +
                                                formatDate(expired->expires) + " (UTC)" + ofAll);
  }
  if (trustedKeySigned) {
    return refused(
        SignatureFault::Changed,
        "the signature does not hold: the list or its signature was changed after signing" +
            ofAll);
  }
  // Reached only when no block is by a trusted key, so every block's key is in signers and it is
  // not empty: with trusted A and B and one signer C, "signed by another key (C), not by A or B".
  return refused(SignatureFault::AnotherKey, "signed by " +
                                                 std::string(signers.size() == 1 ? "another key"
                                                                                 : "other keys") +
                                                 " (" + joined(signers, " and ") + "), not by " +
                                                 joined(trusted, " or "));
}

}  // namespace quibex::downloader
