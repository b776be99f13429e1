// The table of failure kinds and the failure that carries one.
#include "downloader/download_failure.h"

#include <array>
#include <string_view>

#include "downloader/fetch_rules.h"
#include "downloader/shown_text.h"

namespace quibex::downloader {

namespace {

// The redirect kind's meaning names the most redirects a fetch follows. It is written out here,
// digit by digit, so that the table stays a constant.
constexpr std::string_view kRedirectMeaningStart =
    "a redirect to an address that is not https, or more than ";
// The text is built at compile time. Digits are taken lowest first and then written in reverse: 12
// gives '2', '1' and is written "12". The `count == 0` test still writes "0" for zero. The
// zero-filled array leaves a NUL after the digits.
constexpr auto kRedirectMeaning = [] {
  std::array<char, kRedirectMeaningStart.size() + 11> text{};  // room for an int's digits, a NUL
  std::size_t end = kRedirectMeaningStart.copy(text.data(), kRedirectMeaningStart.size());
  char digits[10] = {};
  std::size_t count = 0;
  for (int rest = kMaxRedirects; rest > 0 || count == 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  while (count > 0) text[end++] = digits[--count];
  return text;
}();

// The rows are in exit-status order, which downloadFailureTable promises its callers.
constexpr std::array kTable = {
    DownloadFailureRow{DownloadFailure::CommandLine, "command-line",
                       "the command line was refused"},
    DownloadFailureRow{DownloadFailure::NameLookup, "name-lookup",
                       "the server's name (or the proxy's) could not be looked up"},
    DownloadFailureRow{DownloadFailure::Connection, "connection",
                       "no connection to the server or the proxy, or it broke off"},
    DownloadFailureRow{DownloadFailure::Tls, "tls",
                       "the TLS handshake failed or the certificate was not accepted"},
    DownloadFailureRow{DownloadFailure::HttpStatus, "http-status",
                       "the server answered with a status other than 200"},
    DownloadFailureRow{DownloadFailure::TooLarge, "too-large", "the list is larger than the limit"},
    DownloadFailureRow{DownloadFailure::Deadline, "deadline",
                       "the whole fetch took longer than the deadline"},
    DownloadFailureRow{DownloadFailure::Redirect, "redirect", kRedirectMeaning.data()},
    DownloadFailureRow{DownloadFailure::Saving, "saving",
                       "the list could not be written, renamed or removed in the current folder"},
    DownloadFailureRow{DownloadFailure::Internal, "internal",
                       "the downloader could not set itself up"},
    DownloadFailureRow{DownloadFailure::Signature, "signature",
                       "the list's signature is missing, malformed, by another key, does not "
                       "hold or has expired"},
    DownloadFailureRow{DownloadFailure::Turn, "turn",
                       "another downloader in the folder kept its turn past the bound"},
};

// The search is linear over the rows. A value not in the table gets the last row's name and
// meaning.
const DownloadFailureRow& row(DownloadFailure kind) {
  for (const DownloadFailureRow& entry : kTable) {
    if (entry.kind == kind) return entry;
  }
  return kTable.back();
}

}  // namespace

// The span refers to the namespace-scope array, which lasts as long as the program.
std::span<const DownloadFailureRow> downloadFailureTable() { return kTable; }

// The exit status is the enumerator's own value, so CommandLine exits with 2 and Turn exits with
// 13.
int exitStatus(DownloadFailure kind) { return static_cast<int>(kind); }
const char* kindName(DownloadFailure kind) { return row(kind).name; }
const char* kindMeaning(DownloadFailure kind) { return row(kind).meaning; }

// The description is built from detail_, the already shown text, and not from the raw detail. This
// only works because detail_ is declared, and so initialised, before description_.
DownloaderError::DownloaderError(DownloadFailure kind, long systemCode, std::string detail)
    : kind_(kind),
      systemCode_(systemCode),
      detail_(visibleServerText(detail)),
      description_(std::string(kindName(kind)) + " (system code " + std::to_string(systemCode) +
                   "): " + detail_) {}

}  // namespace quibex::downloader
