// The downloader's failure kinds: each is one exit status, one stable name and one meaning.
#pragma once

#include <exception>
#include <span>
#include <string>

namespace quibex::downloader {

// The exit statuses of NAPLOX.exe other than 0, which means the list was saved. Every kind of
// failure to get the list has a number of its own, so a publisher can tell them apart in a log.
// Keep this table and those of docs/downloader.md and the publishers' guide in step (a test
// compares them).
enum class DownloadFailure : int {
  CommandLine = 2,
  NameLookup = 3,
  Connection = 4,
  Tls = 5,
  HttpStatus = 6,
  TooLarge = 7,
  Deadline = 8,
  Redirect = 9,
  Saving = 10,
  Internal = 11,
  Signature = 12,
  Turn = 13,
};

struct DownloadFailureRow {
  DownloadFailure kind;
  const char* name;     // stable, for logs and JSON: "name-lookup"
  const char* meaning;  // a short English sentence fragment
};

// The whole table, in order of exit status.
std::span<const DownloadFailureRow> downloadFailureTable();

int exitStatus(DownloadFailure kind);
const char* kindName(DownloadFailure kind);
const char* kindMeaning(DownloadFailure kind);

// A failure of the run, of whichever kind: a refused command line, the fetch, the saving, the
// turn. It keeps the system's own code (a CURLcode, a WinHTTP error, an errno, or the HTTP status
// for HttpStatus) beside the kind. The detail may carry what a server sent (a host name in a
// library's message), so its control characters are named (shown_text.h) before anything prints
// it.
class DownloaderError : public std::exception {
 public:
  DownloaderError(DownloadFailure kind, long systemCode, std::string detail);

  DownloadFailure kind() const noexcept { return kind_; }
  long systemCode() const noexcept { return systemCode_; }
  const std::string& detail() const noexcept { return detail_; }
  // "name-lookup (system code 6): <detail>"
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  DownloadFailure kind_;
  long systemCode_;
  std::string detail_;
  std::string description_;
};

}  // namespace quibex::downloader
