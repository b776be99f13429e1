// The downloader's run: the command line check, then fetch, save or hold.
#include "downloader/run_downloader.h"

#include <new>

#include "downloader/fetch.h"
#include "downloader/list_name.h"
#include "downloader/list_sink.h"
#include "downloader/saved_list.h"
#include "downloader/signed_list.h"

namespace quibex::downloader {

namespace {

// The list is written whole under a temporary name and renamed; the temporary list is gone
// when this returns or raises.
void fetchAndSave(const std::u16string& listName, const FetchSettings& settings,
                  DownloadProgress& progress) {
  // A list that an earlier run left (quibex leaves one it could not read) would otherwise be
  // found by quibex's first tick while this run is still fetching, and taken for this run's.
  removeLeftoverList(listName);
  const std::unique_ptr<TemporaryList> list = createTemporaryList(listName);
  SignedList checked(*list, settings);
  ListSink sink(checked, settings.maxBytes, progress);
  fetchList(settings, sink);
  checked.commit();
}

}  // namespace

int refuseCommandLine(const std::string& reason, DownloadProgress& progress) {
  const FetchFailure failure(DownloadFailure::CommandLine, 0, reason);
  progress.failed(failure);
  return exitStatus(failure.kind());
}

int runDownloader(std::span<const std::u16string> arguments, const FetchSettings& settings,
                  DownloadProgress& progress) {
  if (arguments.size() != 1) {
    return refuseCommandLine(
        "expected one argument, the list's file name, got " + std::to_string(arguments.size()),
        progress);
  }
  const std::u16string& listName = arguments.front();
  if (!isAcceptedListName(listName)) {
    return refuseCommandLine("the list's name must be a bare file name in the current folder",
                             progress);
  }

  progress.started();
  try {
    try {
      fetchAndSave(listName, settings, progress);
      return 0;
    } catch (const std::bad_alloc&) {
      throw FetchFailure(DownloadFailure::Internal, 0, "out of memory");
    }
  } catch (const FetchFailure& failure) {
    progress.failed(failure);
    try {
      holdListAsUnreachable(listName, kUnreachableHold);
    } catch (const FetchFailure& holdFailure) {
      // quibex will not learn that the site is out of reach and waits on; say so too.
      progress.failed(holdFailure);
    }
    return exitStatus(failure.kind());
  }
}

}  // namespace quibex::downloader
