// The downloader's run: the command line check, then fetch, save or hold.
#include "downloader/run_downloader.h"

#include <algorithm>
#include <new>

#include "downloader/fetch.h"
#include "downloader/list_name.h"

namespace quibex::downloader {

namespace {

// The list is written whole under a temporary name and renamed; the temporary list is gone
// when this returns or raises.
void fetchAndSave(DownloaderSystem& system, const std::u16string& listName,
                  const FetchSettings& settings, DownloadProgress& progress) {
  const std::unique_ptr<TemporaryList> list = system.createTemporaryList(listName);
  fetchList(system, settings, *list, progress);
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

// quibex waits for ever for a list or a held name, so a run that got no turn still answers. A
// name that is there already (the list of the run that kept the turn, or its held name) answers
// some quibex; once it is gone, or at once, the held name answers every quibex that still waits.
// A name that stays two whole ticks has been met by every quibex that waited, and is left alone.
void answerWithoutTurn(DownloaderSystem& system, const std::u16string& listName,
                       DownloadProgress& progress) {
  if (!system.waitUntilListTaken(listName, kSavedListTurn)) return;
  try {
    system.holdListAsUnreachable(listName, kUnreachableHold);
  } catch (const DownloaderError& holdFailure) {
    progress.failed(holdFailure);
  }
}

}  // namespace

std::chrono::milliseconds turnWaitBound(const FetchSettings& settings) {
  if (settings.turnWait) return *settings.turnWait;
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
  const std::chrono::milliseconds bound = turnWaitBound(settings);
  const TurnAnswer turn = system.takeTurn(bound);
  if (turn.outcome == TurnOutcome::WaitedPastBound) {
    progress.failed(DownloaderError(
        DownloadFailure::Turn, turn.systemCode,
        "waited " + std::to_string(bound.count() / 1000) + " s for the turn of the current folder"));
    answerWithoutTurn(system, listName, progress);
    return exitStatus(DownloadFailure::Turn);
  }
  if (turn.outcome == TurnOutcome::NoTurnHere) {
    progress.warned(DownloaderError(DownloadFailure::Turn, turn.systemCode,
                                    "the current folder cannot be locked: this run takes no turn"));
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
