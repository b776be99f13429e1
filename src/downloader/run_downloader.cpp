// The downloader's run: the command line check, then fetch, save or hold.
#include "downloader/run_downloader.h"

#include <algorithm>
#include <new>

#include "downloader/fetch_rules.h"
#include "downloader/list_name.h"
#include "downloader/list_sink.h"
#include "downloader/signed_list.h"

namespace quibex::downloader {

namespace {

// The list is written whole under a temporary name and renamed; the temporary list is gone
// when this returns or raises. The fetch's session, and with it its connection, is closed only
// after the rename: the closing (the TLS goodbye, the socket's end) is no part of the list, which
// quibex can read that much sooner.
void fetchAndSave(DownloaderSystem& system, const std::u16string& listName,
                  const FetchSettings& settings, DownloadProgress& progress) {
  const std::unique_ptr<TemporaryList> list = system.createTemporaryList(listName);
  SignedList checked(system, *list, settings);
  ListSink sink(checked, settings.maxBytes, progress);
  const std::unique_ptr<HttpSession> session = system.openSession(settings);
  fetchList(settings, *session, sink);
  checked.commit();
}

// Fetches and saves, or holds the name as unreachable; returns the exit status.
int fetchSaveOrHold(DownloaderSystem& system, const std::u16string& listName,
                    const FetchSettings& settings, DownloadProgress& progress) {
  try {
    try {
      fetchAndSave(system, listName, settings, progress);
    } catch (const std::bad_alloc&) {
      throw DownloaderError(DownloadFailure::Internal, 0, "out of memory");
    }
  } catch (const DownloaderError& failure) {
    progress.failed(failure);
    try {
      system.holdListAsUnreachable(listName, kUnreachableHold);
    } catch (const DownloaderError& holdFailure) {
      // quibex will not learn that the site is out of reach and waits on; say so too.
      progress.failed(holdFailure);
    }
    return exitStatus(failure.kind());
  }
  progress.saved();
  // Another downloader of this folder would remove the list as a leftover before the quibex that
  // waits for it has read it.
  system.waitUntilListTaken(listName, kSavedListTurn);
  return 0;
}

}  // namespace

std::chrono::milliseconds turnWaitBound(const FetchSettings& settings) {
  const std::chrono::milliseconds longestTurn =
      settings.deadline + std::max(kSavedListTurn, kUnreachableHold) + kTurnMargin;
  return kTurnsWaited * longestTurn;
}

int refuseCommandLine(const std::string& reason, DownloadProgress& progress) {
  const DownloaderError failure(DownloadFailure::CommandLine, 0, reason);
  progress.failed(failure);
  return exitStatus(failure.kind());
}

int runDownloader(DownloaderSystem& system, std::span<const std::u16string> arguments,
                  const FetchSettings& settings, DownloadProgress& progress) {
  if (arguments.size() != 1) {
    return refuseCommandLine(
        "expected one argument, the list's file name, got " + std::to_string(arguments.size()),
        progress);
  }
  const std::u16string& listName = arguments.front();
  // A word that begins like an option is never taken for a file name: a mistyped option would
  // otherwise be fetched and held as a list of that name.
  if (listName.starts_with(u'-')) {
    return refuseCommandLine(
        "the list's name must not start with '-', which begins an option (--help gives the usage)",
        progress);
  }
  if (!isAcceptedListName(listName)) {
    return refuseCommandLine("the list's name must be a bare file name in the current folder",
                             progress);
  }

  // The turn is taken before anything in the folder is looked at: what the list name names may
  // be another downloader's list that its quibex has not read yet, or its held name.
  std::unique_ptr<Turn> turn;
  try {
    turn = system.takeTurn(turnWaitBound(settings));
  } catch (const DownloaderError& failure) {
    progress.failed(failure);
    return exitStatus(failure.kind());
  }

  progress.started();
  // A list that an earlier run left (quibex leaves one it could not read) would otherwise be
  // found by quibex's first tick while this run is still fetching, and taken for this run's.
  try {
    system.removeLeftoverList(listName);
  } catch (const DownloaderError& failure) {
    // What stays in the list's place cannot be replaced by the held name either.
    progress.failed(failure);
    return exitStatus(failure.kind());
  }
  return fetchSaveOrHold(system, listName, settings, progress);
}

}  // namespace quibex::downloader
