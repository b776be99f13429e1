// The checker from its command line to its exit status, the same on every system; an entry point
// hands it what only the system can do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "list_checker/code_pages.h"
#include "list_checker/fetched_list.h"
#include "list_checker/list_source.h"
#include "downloader/signature_check.h"
#include "downloader/signature_encoding.h"

namespace quibex {

class CheckerSystem {
 public:
  virtual ~CheckerSystem() = default;

  // What --code-page takes on this system, for the usage text.
  virtual std::u16string codePageHelp() = 0;
  // The code pages for --code-page's value, or for none the one quibex reads lists in here;
  // nullopt when the system knows no code page of that name.
  virtual std::optional<CodePages> codePages(const std::optional<std::u16string>& given) = 0;
  // The file of this name, as quibex opens its list.
  virtual ListSource file(const std::u16string& name) = 0;
  // Puts bytes in the file of this name whole: written under a temporary name in its folder and
  // renamed onto it, so that the name only ever names the old file or the new one. Raises the
  // system's failure, the file unchanged.
  virtual void replaceFile(const std::u16string& name, const std::string& bytes) = 0;
  // The downloader's cryptography, which names keys and checks signatures as the downloader does.
  virtual const downloader::SignatureCheck& signatureCheck() = 0;
  // The public key of the ECDSA P-256 private key in pem; nullopt when pem holds no such key
  // that this system can use.
  virtual std::optional<downloader::PublicKey> signersPublicKey(const std::string& pem) = 0;
  // The DER ECDSA signature of message's SHA-256 by the private key in pem, which
  // signersPublicKey took.
  virtual std::string sign(const std::string& pem, const std::string& message) = 0;

  // Fetches the list as the downloader does, on the downloader's system, from url or else from
  // the downloader's own address.
  virtual FetchedList fetch(const std::optional<std::u16string>& url) = 0;

  // The report, lines ended by LF; the entry point writes them as its system ends lines.
  virtual void writeReport(const std::u16string& lines) = 0;
  // A JSON document, already in UTF-8.
  virtual void writeJson(const std::string& utf8) = 0;
  // Messages about the command, lines ended by LF, on the error stream.
  virtual void writeError(const std::u16string& lines) = 0;
};

// Runs the checker on the words after the program's name and returns its exit status.
int runListChecker(const std::vector<std::u16string>& words, CheckerSystem& system);

}  // namespace quibex
