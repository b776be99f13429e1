// Everything the checker asks of the system: its code pages, its files, the downloader's system
// and its output streams. The core receives it by reference; each system implements it once
// (posix/posix_checker_system.h, win32/win32_checker_system.h), and the core's tests hand it a
// fake.
#pragma once

#include <optional>
#include <string>

#include "downloader/downloader_system.h"
#include "downloader/key_decryption.h"
#include "list_checker/code_pages.h"
#include "list_checker/list_source.h"

namespace quibex::checker {

class CheckerSystem {
 public:
  virtual ~CheckerSystem() = default;

  // What --code-page takes on this system besides Windows code pages, and its default, for the
  // usage text.
  virtual std::u16string codePageHelp() = 0;
  // The code pages for --code-page's value, or for none the one quibex reads lists in here;
  // nullopt when the system knows no code page of that name.
  virtual std::optional<CodePages> codePages(const std::optional<std::u16string>& given) = 0;
  // The file of this name, as quibex opens its list; reading it raises the system's failure.
  virtual ListSource file(const std::u16string& name) = 0;
  // The value of the environment variable of this name as the bytes of a passphrase: as the
  // environment holds them on POSIX, where openssl takes them so too, and in UTF-8 on Windows;
  // nullopt when the variable is not set.
  virtual std::optional<std::string> environmentVariable(const std::u16string& name) = 0;

  // The downloader's system, so that the checker does what the downloader does in the same way:
  // it fetches the list, writes a file whole (replaceFile), and names keys, checks signatures and
  // makes them with the same cryptography.
  virtual downloader::DownloaderSystem& downloader() = 0;
  // The cryptography that opens a private key protected by a passphrase, for --sign.
  virtual const downloader::KeyDecryption& keyDecryption() = 0;

  // The report, lines ended by LF; the system writes them as it ends lines.
  virtual void writeReport(const std::u16string& lines) = 0;
  // A JSON document, already in UTF-8.
  virtual void writeJson(const std::string& utf8) = 0;
  // Messages about the command, lines ended by LF, on the error stream.
  virtual void writeError(const std::u16string& lines) = 0;
};

// Puts bytes in the file of this name whole, as the downloader saves its list: written under a
// temporary name in the file's folder and renamed onto it, so that the name only ever names the
// old file or the new one, which keeps the old one's owner, group and permissions. A symbolic
// link, a read-only file and a file whose owner cannot be kept are left as they are. Raises
// downloader::DownloaderError(Saving) with the file unchanged and nothing left beside it.
void replaceFile(CheckerSystem& system, const std::u16string& name, const std::string& bytes);

// What kept a publisher's file from being replaced, said of subject ("it", or the file's name),
// and what to do about it.
std::u16string keptBecause(const std::u16string& subject,
                           const downloader::ReplacementRefused& refused);

}  // namespace quibex::checker
