// Signing a list and checking its signature, with the downloader's own format and check.
#include "list_checker/run_signature.h"

#include <chrono>
#include <optional>
#include <string>

#include "downloader/download_failure.h"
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

// The reason why a command could not be carried out.
struct Refusal {
  std::u16string reason;
};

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
  return *date;
}

ExitStatus sign(const CheckerArguments& arguments, CheckerSystem& system, CheckerOutput& output) {
  const std::chrono::sys_days expires = expiryOf(arguments);
  const std::string list = readFile(system, arguments.file, u"list");
  const std::optional<PrivateKey> privateKey =
      downloader::privateKeyFromPem(readFile(system, arguments.key, u"private key"));
  if (!privateKey) {
    throw Refusal{visibleText(arguments.key) +
                  u" holds no ECDSA P-256 private key (openssl ecparam -name prime256v1 -genkey "
                  u"-noout -out key.pem makes one)"};
  }
  const PublicKey key{downloader::subjectPublicKeyInfo(privateKey->point), privateKey->point};
  const std::string header = downloader::signedHeader(cryptography(system), key, expires);
  const std::string file = downloader::signatureFile(
      header, downloader::derFromRawSignature(cryptography(system).sign(
                  *privateKey, downloader::signedMessage(header, list))));
  // The file is read back as the downloader reads it before it is written: a key whose public
  // half is not its private key's is found here.
  const SignatureVerdict verdict = downloader::verifyListSignature(
      cryptography(system), list, file, key, downloader::todayUtc());
  if (verdict.fault) throw Refusal{u"the signature made does not hold: " + ascii(verdict.detail)};
  const std::u16string signature = signatureName(arguments.file);
  try {
    replaceFile(system, signature, file);
  } catch (const downloader::ReplacementRefused& refused) {
    throw Refusal{keptBecause(visibleText(signature), refused)};
  } catch (const downloader::DownloaderError& failure) {
    throw Refusal{visibleText(signature) + u" cannot be written: " + failureText(failure)};
  }
  output.listSigned({arguments.file, signature, list.size(),
                     downloader::keyName(cryptography(system), key), expires});
  return ExitStatus::Clean;
}

ExitStatus verify(const CheckerArguments& arguments, CheckerSystem& system,
                  CheckerOutput& output) {
  const std::string list = readFile(system, arguments.file, u"list");
  const std::optional<PublicKey> key =
      downloader::publicKeyFromPem(readFile(system, arguments.key, u"public key"));
  if (!key) {
    throw Refusal{visibleText(arguments.key) +
                  u" holds no ECDSA P-256 public key (openssl ec -in key.pem -pubout -out "
                  u"public.pem makes one)"};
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
  const SignatureVerdict verdict = downloader::verifyListSignature(
      cryptography(system), list, signature, *key, downloader::todayUtc());
  output.verification(arguments.file, verdict);
  return verdict.fault ? ExitStatus::Failed : ExitStatus::Clean;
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

ExitStatus runListSigning(const CheckerArguments& arguments, CheckerSystem& system,
                          CheckerOutput& output) {
  return refusingWithReason(arguments, system, output, sign);
}

ExitStatus runListVerification(const CheckerArguments& arguments, CheckerSystem& system,
                               CheckerOutput& output) {
  return refusingWithReason(arguments, system, output, verify);
}

}  // namespace quibex::checker
