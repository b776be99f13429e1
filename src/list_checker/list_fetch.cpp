// Fetching the list through the downloader's own fetch.
#include "list_checker/list_fetch.h"

#include "downloader/address.h"
#include "downloader/download_failure.h"
#include "downloader/fetch.h"
#include "downloader/memory_temporary_list.h"
#include "downloader/signed_list.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex {

namespace {

using downloader::DownloadFailure;
using downloader::DownloaderError;

FetchFailureReport reportOf(const DownloaderError& failure) {
  return {downloader::exitStatus(failure.kind()), downloader::kindName(failure.kind()),
          downloader::kindMeaning(failure.kind()), failure.systemCode(), failure.detail()};
}

// Asks for the signature as a downloader with a key would, for a check that has no key: a server
// that answers with something else than a signature file, such as a page that it gives for
// every address, has none; one that cannot be asked leaves it untold.
void lookForSignature(downloader::DownloaderSystem& system,
                      const downloader::FetchSettings& settings, SignatureReport& report) {
  report.checked = false;
  try {
    const std::unique_ptr<downloader::HttpSession> session = system.openSession(settings);
    const std::string file = downloader::fetchSignatureFile(*session, settings);
    report.present = downloader::isSignatureFile(file);
    if (!*report.present) report.absence = "the answer is no signature file";
  } catch (const DownloaderError& failure) {
    if (failure.kind() == DownloadFailure::HttpStatus) report.present = false;
    report.absence = failure.what();
  }
}

}  // namespace

FetchedList fetchListToCheck(downloader::DownloaderSystem& system,
                             const downloader::FetchSettings& builtIn,
                             const std::optional<std::u16string>& url) {
  downloader::FetchSettings settings = builtIn;
  FetchedList fetched;
  fetched.url = url ? *url : ascii(settings.url);
  try {
    if (url) {
      settings.url = encodeUtf8(*url);
      if (!settings.url.starts_with("https://") &&
          settings.url != builtIn.url) {
        throw DownloaderError(DownloadFailure::CommandLine, 0, "the address is not https://");
      }
    }
    // The downloader's saving protocol writes a temporary file; the checker keeps the bytes,
    // which the fetch commits only where the downloader would save them.
    downloader::MemoryTemporaryList list;
    // The checker shows no progress: it tells the outcome once the fetch is over.
    downloader::DownloadProgress silent;
    fetched.signature.file = decodeUtf8(downloader::signatureAddress(settings.url));
    fetched.signature.verdict.held = downloader::fetchList(system, settings, list, silent);
    fetched.bytes = list.take();
    if (!fetched.signature.verdict.held) lookForSignature(system, settings, fetched.signature);
  } catch (const DownloaderError& failure) {
    fetched.failure = reportOf(failure);
  }
  return fetched;
}

}  // namespace quibex
