// Signing a list and checking its signature, with the downloader's own format and check.
#include "list_checker/run_signature.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "downloader/download_failure.h"
#include "downloader/encrypted_private_key.h"
#include "downloader/list_signature.h"
#include "downloader/signature_check.h"
#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex::checker {

namespace {

using downloader::PrivateKey;
using downloader::PublicKey;
using downloader::SignatureVerdict;

std::string readFile(CheckerSystem& system, const std::u16string& name, const char16_t* what) {
  try {
    return readAllBytes(system.file(name));
  } catch (const PlatformFailure& failure) {
    throw Refusal{u"the " + std::u16string(what) + u" " + visibleText(name) +
                  u" cannot be read: " + failureText(failure)};
  }
}

std::u16string signatureName(const std::u16string& list) { return list + u".sig"; }

const downloader::SignatureCheck& cryptography(CheckerSystem& system) {
  return system.downloader().signatureCheck();
}

// The passphrase that the environment variable named by --passphrase-env holds, none without it.
std::optional<std::string> passphraseOf(CheckerSystem& system,
                                        const std::optional<std::u16string>& variable) {
  if (!variable) return std::nullopt;
  std::optional<std::string> passphrase = system.environmentVariable(*variable);
  const std::u16string named = u"the environment variable " + visibleText(*variable) +
                               u" that --passphrase-env names";
  if (!passphrase) throw Refusal{named + u" is not set"};
  // An empty one is most often a secret of the pipeline that did not reach it.
  if (passphrase->empty()) throw Refusal{named + u" is empty"};
  return passphrase;
}

// How a publisher finds out whether a passphrase opens a key.
constexpr std::u16string_view kPassphraseCheck =
    u" (openssl pkey -in key.pem -noout asks for the passphrase and tells whether it opens the "
    u"key)";

// The private key of this file, opened with the passphrase that --passphrase-env names when one
// protects it: every key that a list is signed with is read so.
PrivateKey readPrivateKey(CheckerSystem& system, const std::u16string& file,
                          const std::optional<std::u16string>& passphraseVariable) {
  const std::string pem = readFile(system, file, u"private key");
  const downloader::PrivateKeyReading reading = downloader::readPrivateKey(
      system.keyDecryption(), pem, passphraseOf(system, passphraseVariable));
  if (reading.key) return *reading.key;
  const std::u16string name = visibleText(file);
  switch (reading.fault) {
    case downloader::PrivateKeyFault::NeedsPassphrase:
      throw Refusal{name + u" is protected by a passphrase: name the environment variable that "
                           u"holds it with --passphrase-env NAME" +
                    std::u16string(kPassphraseCheck)};
    case downloader::PrivateKeyFault::OtherEncryption:
      throw Refusal{name + u" is encrypted otherwise than with PBKDF2, HMAC-SHA-256 and AES-CBC, "
                           u"the one form of a protected key that is opened here (openssl pkcs8 "
                           u"-topk8 -v2 aes-256-cbc -in key.pem -out key-aes.pem writes it so)"};
    case downloader::PrivateKeyFault::WrongPassphrase:
      throw Refusal{u"the passphrase in " + visibleText(*passphraseVariable) +
                    u" does not open " + name + std::u16string(kPassphraseCheck)};
    case downloader::PrivateKeyFault::NoKey:
    case downloader::PrivateKeyFault::None:
      break;
  }
  throw Refusal{name + u" holds no ECDSA P-256 private key (openssl ecparam -name prime256v1 "
                       u"-genkey -noout -out key.pem makes one)"};
}

std::chrono::sys_days expiryOf(const CheckerArguments& arguments) {
  const std::chrono::sys_days today = downloader::todayUtc();
  if (!arguments.expires) return today + std::chrono::days(downloader::kDefaultSignatureDays);
  const std::optional<std::chrono::sys_days> date =
      downloader::parseDate(encodeUtf8(*arguments.expires));
  if (!date) throw Refusal{u"--expires takes a date YYYY-MM-DD: " + visibleText(*arguments.expires)};
  // A signature that no user could take is never written.
  if (*date < today) {
    throw Refusal{u"--expires " + *arguments.expires + u" has passed (today is " +
                  ascii(downloader::formatDate(today)) + u" in UTC)"};
  }
  // Nor one that whoever holds the server could keep serving for years.
  const std::chrono::sys_days last = today + std::chrono::days(downloader::kMaxSignatureDays);
  if (*date > last) {
    throw Refusal{u"--expires " + *arguments.expires + u" is more than " +
                  decimal(downloader::kMaxSignatureDays) + u" days ahead (the last day it may be "
                  u"is " + ascii(downloader::formatDate(last)) +
                  u"): whoever controls the server can keep a signed list up until it expires"};
  }
  return *date;
}

// The public keys in the file that one --public-key names: each of its PEM blocks, as the
// downloader's build takes them.
std::vector<PublicKey> readPublicKeys(CheckerSystem& system, const std::u16string& name) {
  return downloader::publicKeysFromPem(publicKeyText(system, name));
}

// The blocks of the old signature file that the new one keeps after its own, and those it
// leaves out: the expired ones, and those beyond what a signature file may hold. The kept blocks
// are the old file's first ones, which it made for the list it was written beside.
struct KeptBlocks {
  std::string text;
  std::vector<downloader::HeldSignature> kept;
  std::vector<DroppedBlock> dropped;
};

KeptBlocks keptBlocks(CheckerSystem& system, const std::u16string& name, std::size_t made) {
  const std::string file = readFile(system, name, u"signature");
  std::string problem;
  const auto blocks = downloader::parseSignatureFile(file, problem);
  if (!blocks) {
    throw Refusal{u"--keep " + visibleText(name) + u" is no signature file: " + ascii(problem)};
  }
  const std::chrono::sys_days today = downloader::todayUtc();
  KeptBlocks result;
  for (const downloader::SignatureBlock& block : *blocks) {
    const downloader::HeldSignature named{block.key, block.expires};
    if (block.expires < today) {
      result.dropped.push_back({named, u"it expired at the end of " +
                                           ascii(downloader::formatDate(block.expires)) +
                                           u" (UTC)"});
    } else if (made + result.kept.size() == downloader::kSignatureMaxBlocks) {
      result.dropped.push_back({named, u"a signature file holds at most " +
                                           decimal(downloader::kSignatureMaxBlocks) +
                                           u" blocks"});
    } else {
      result.text += block.text;
      result.kept.push_back(named);
    }
  }
  return result;
}

ExitStatus sign(const CheckerArguments& arguments, CheckerSystem& system, CheckerOutput& output) {
  const std::chrono::sys_days expires = expiryOf(arguments);
  const std::string list = readFile(system, arguments.file, u"list");
  if (arguments.keys.size() > downloader::kSignatureMaxBlocks) {
    throw Refusal{u"a signature file holds at most " + decimal(downloader::kSignatureMaxBlocks) +
                  u" blocks, a key each"};
  }
  ListSigned signedList;
  signedList.file = arguments.file;
  signedList.signature = signatureName(arguments.file);
  signedList.listSize = list.size();
  std::vector<PublicKey> keys;
  std::string file;
  for (const std::u16string& name : arguments.keys) {
    const PrivateKey privateKey = readPrivateKey(system, name, arguments.passphraseVariable);
    const PublicKey key{downloader::subjectPublicKeyInfo(privateKey.point), privateKey.point};
    const std::string keyName = downloader::keyName(cryptography(system), key);
    for (const downloader::HeldSignature& earlier : signedList.made) {
      if (earlier.key == keyName) throw Refusal{visibleText(name) + u" holds a key given before"};
    }
    const std::string header = downloader::signedHeader(cryptography(system), key, expires);
    file += downloader::signatureFile(
        header, downloader::derFromRawSignature(cryptography(system).sign(
                    privateKey, downloader::signedMessage(header, list))));
    keys.push_back(key);
    signedList.made.push_back({keyName, expires});
  }
  if (arguments.keep) {
    KeptBlocks kept = keptBlocks(system, *arguments.keep, keys.size());
    file += kept.text;
    signedList.keptFrom = *arguments.keep;
    signedList.kept = std::move(kept.kept);
    signedList.dropped = std::move(kept.dropped);
  }
  // The file is read back as the downloader reads it before it is written, once for each key as
  // a downloader trusting it alone would: a key whose public half is not its private key's is
  // found here.
  for (const PublicKey& key : keys) {
    const SignatureVerdict verdict = downloader::verifyListSignature(
        cryptography(system), list, file, std::span(&key, 1), downloader::todayUtc());
    if (verdict.fault) throw Refusal{u"the signature made does not hold: " + ascii(verdict.detail)};
  }
  try {
    replaceFile(system, signedList.signature, file);
  } catch (const downloader::ReplacementRefused& refused) {
    throw Refusal{keptBecause(visibleText(signedList.signature), refused)};
  } catch (const downloader::DownloaderError& failure) {
    throw Refusal{visibleText(signedList.signature) + u" cannot be written: " +
                  failureText(failure)};
  }
  output.listSigned(signedList);
  return ExitStatus::Clean;
}

ExitStatus verify(const CheckerArguments& arguments, CheckerSystem& system,
                  CheckerOutput& output) {
  const std::string list = readFile(system, arguments.file, u"list");
  std::vector<PublicKey> keys;
  for (const std::u16string& name : arguments.keys) {
    for (PublicKey& key : readPublicKeys(system, name)) keys.push_back(std::move(key));
  }
  std::optional<std::string> signature;
  try {
    signature = readAllBytes(system.file(signatureName(arguments.file)));
  } catch (const PlatformFailure& failure) {
    if (failure.number() != static_cast<int>(FailureNumber::FileNotFound)) {
      throw Refusal{u"the signature " + visibleText(signatureName(arguments.file)) +
                    u" cannot be read: " + failureText(failure)};
    }
  }
  const std::chrono::sys_days today = downloader::todayUtc();
  SignatureReport report;
  report.file = signatureName(arguments.file);
  report.keyFiles = arguments.keys;
  report.verdict =
      downloader::verifyListSignature(cryptography(system), list, signature, keys, today);
  if (report.verdict.held) {
    report.warning = expiryWarning(*report.verdict.held, today, arguments.expiryWarningDays);
  }
  output.verification(arguments.file, report);
  if (report.verdict.fault) return ExitStatus::Failed;
  return report.warning ? ExitStatus::Warnings : ExitStatus::Clean;
}

// Runs a command, or tells why it could not be carried out.
template <typename Command>
ExitStatus refusingWithReason(const CheckerArguments& arguments, CheckerSystem& system,
                              CheckerOutput& output, Command command) {
  try {
    return command(arguments, system, output);
  } catch (const Refusal& refusal) {
    output.signatureRefusal(arguments.file, refusal.reason);
    return ExitStatus::Failed;
  }
}

}  // namespace

std::string publicKeyText(CheckerSystem& system, const std::u16string& name) {
  std::string text = readFile(system, name, u"public key");
  if (downloader::publicKeysFromPem(text).empty()) {
    throw Refusal{visibleText(name) +
                  u" holds no ECDSA P-256 public key (openssl ec -in key.pem -pubout -out "
                  u"public.pem makes one)"};
  }
  return text;
}

ExitStatus runListSigning(const CheckerArguments& arguments, CheckerSystem& system,
                          CheckerOutput& output) {
  return refusingWithReason(arguments, system, output, sign);
}

ExitStatus runListVerification(const CheckerArguments& arguments, CheckerSystem& system,
                               CheckerOutput& output) {
  return refusingWithReason(arguments, system, output, verify);
}

}  // namespace quibex::checker
