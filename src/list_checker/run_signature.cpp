// Signing a list and checking its signature, with the downloader's own format and check.
#include "list_checker/run_signature.h"

#include <chrono>
#include <optional>
#include <string>

#include "downloader/list_signature.h"
#include "downloader/signature_check.h"
#include "list_checker/json_report.h"
#include "list_checker/list_check.h"
#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex {

namespace {

using downloader::PublicKey;
using downloader::SignatureVerdict;

constexpr int kFailed = static_cast<int>(CheckOutcome::Unreadable);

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

std::string keyName(CheckerSystem& system, const PublicKey& key) {
  return "sha256:" +
         downloader::hexDigits(system.signatureCheck().sha256(key.subjectPublicKeyInfo));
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

int refuse(const CheckerArguments& arguments, CheckerSystem& system, const Refusal& refusal) {
  if (arguments.format == OutputFormat::Json) {
    system.writeJson(jsonText(JsonDocument{{"file", encodeUtf8(arguments.file)},
                                           {"error", encodeUtf8(refusal.reason)}}));
  } else {
    system.writeError(u"quibex-list: " + refusal.reason + u"\n");
  }
  return kFailed;
}

int sign(const CheckerArguments& arguments, CheckerSystem& system) {
  const std::chrono::sys_days expires = expiryOf(arguments);
  const std::string list = readFile(system, arguments.file, u"list");
  const std::string pem = readFile(system, arguments.key, u"private key");
  const std::optional<PublicKey> key = system.signersPublicKey(pem);
  if (!key) {
    throw Refusal{visibleText(arguments.key) +
                  u" holds no ECDSA P-256 private key (openssl ecparam -name prime256v1 -genkey "
                  u"-noout -out key.pem makes one)"};
  }
  const std::string header = downloader::signedHeader(system.signatureCheck(), *key, expires);
  const std::string file = downloader::signatureFile(
      header, system.sign(pem, downloader::signedMessage(header, list)));
  // The file is read back as the downloader reads it before it is written.
  const SignatureVerdict verdict = downloader::verifyListSignature(
      system.signatureCheck(), list, file, *key, downloader::todayUtc());
  if (verdict.fault) throw Refusal{u"the signature made does not hold: " + ascii(verdict.detail)};
  const std::u16string signature = signatureName(arguments.file);
  try {
    system.replaceFile(signature, file);
  } catch (const PlatformFailure& failure) {
    throw Refusal{visibleText(signature) + u" cannot be written: " + failureText(failure)};
  }
  if (arguments.format == OutputFormat::Json) {
    system.writeJson(jsonText(JsonDocument{{"file", encodeUtf8(arguments.file)},
                                           {"signature", encodeUtf8(signature)},
                                           {"key", keyName(system, *key)},
                                           {"expires", downloader::formatDate(expires)}}));
  } else {
    system.writeReport(visibleText(signature) + u": " + visibleText(arguments.file) + u" (" +
                       decimal(list.size()) + u" bytes) signed with the key " +
                       ascii(keyName(system, *key)) + u", good through " +
                       ascii(downloader::formatDate(expires)) + u" (UTC)\n");
  }
  return 0;
}

int verify(const CheckerArguments& arguments, CheckerSystem& system) {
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
      system.signatureCheck(), list, signature, *key, downloader::todayUtc());
  if (arguments.format == OutputFormat::Json) {
    JsonDocument result = {{"holds", !verdict.fault}};
    if (verdict.fault) result["fault"] = downloader::signatureFaultKind(*verdict.fault);
    result["detail"] = verdict.detail;
    system.writeJson(jsonText(JsonDocument{{"file", encodeUtf8(arguments.file)},
                                           {"signature", result}}));
  } else if (verdict.fault) {
    system.writeReport(visibleText(arguments.file) + u": signature: " +
                       ascii(downloader::signatureFaultName(*verdict.fault)) + u": " +
                       ascii(verdict.detail) + u"\n");
  } else {
    system.writeReport(visibleText(arguments.file) + u": the signature holds: " +
                       ascii(verdict.detail) + u"\n");
  }
  return verdict.fault ? kFailed : 0;
}

}  // namespace

int runListSigning(const CheckerArguments& arguments, CheckerSystem& system) {
  try {
    return sign(arguments, system);
  } catch (const Refusal& refusal) {
    return refuse(arguments, system, refusal);
  }
}

int runListVerification(const CheckerArguments& arguments, CheckerSystem& system) {
  try {
    return verify(arguments, system);
  } catch (const Refusal& refusal) {
    return refuse(arguments, system, refusal);
  }
}

}  // namespace quibex
