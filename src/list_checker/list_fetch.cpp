// Fetching the list through the downloader's fetch and size limit.
#include "list_checker/list_fetch.h"

#include <span>

#include "downloader/download_failure.h"
#include "downloader/fetch.h"
#include "downloader/fetch_settings.h"
#include "downloader/list_sink.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex {

namespace {

using downloader::DownloadFailure;
using downloader::FetchFailure;

// The downloader's saving protocol writes a temporary file; the checker keeps the bytes.
class ListInMemory : public downloader::TemporaryList {
 public:
  void write(std::span<const char> bytes) override { bytes_.append(bytes.begin(), bytes.end()); }
  void commit() override {}
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

FetchFailureReport reportOf(const FetchFailure& failure) {
  return {downloader::exitStatus(failure.kind()), downloader::kindName(failure.kind()),
          downloader::kindMeaning(failure.kind()), failure.systemCode(), failure.detail()};
}

}  // namespace

FetchedList fetchListToCheck(const std::optional<std::u16string>& url) {
  downloader::FetchSettings settings = downloader::builtInFetchSettings();
  FetchedList fetched;
  fetched.url = url ? *url : ascii(settings.url);
  try {
    if (url) {
      settings.url = encodeUtf8(*url);
      if (!settings.url.starts_with("https://") &&
          settings.url != downloader::builtInFetchSettings().url) {
        throw FetchFailure(DownloadFailure::CommandLine, 0, "the address is not https://");
      }
    }
    ListInMemory list;
    // The checker shows no progress: it tells the outcome once the fetch is over.
    downloader::DownloadProgress silent;
    downloader::ListSink sink(list, settings.maxBytes, silent);
    downloader::fetchList(settings, sink);
    fetched.bytes = list.take();
  } catch (const FetchFailure& failure) {
    fetched.failure = reportOf(failure);
  }
  return fetched;
}

}  // namespace quibex
