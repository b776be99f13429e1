// One run of the downloader: the command line, the fetch and the saving protocol.
#pragma once

#include <chrono>
#include <span>
#include <string>

#include "downloader/download_progress.h"
#include "downloader/downloader_system.h"
#include "downloader/fetch_settings.h"

namespace quibex::downloader {

// Two whole ticks of quibex, which tests for the list every 5 seconds: a name that stays 12
// seconds is met by at least two ticks of every quibex that waits, also by a tick that comes late
// on a busy machine or falls just before the name appears. Longer would only delay the end of the
// downloader.
constexpr std::chrono::milliseconds kTwoTicks = std::chrono::seconds(12);

// How long the list name stays held to say that the site is out of reach.
constexpr std::chrono::milliseconds kUnreachableHold = kTwoTicks;

// How long a saved list keeps the folder's turn while no quibex takes it. After two whole ticks
// no quibex waits for it any more, and the next downloader may remove it as a leftover.
constexpr std::chrono::milliseconds kSavedListTurn = kTwoTicks;

// A turn lasts at most the fetch's deadline, then kSavedListTurn or kUnreachableHold, and this
// margin for looking at the leftovers, writing the list and starting on a slow machine.
constexpr std::chrono::milliseconds kTurnMargin = std::chrono::seconds(10);

// How many of the longest turns a downloader waits through before it gives up. An application
// started that many times at once still gets every answer; only a downloader that no longer moves
// (stopped, or hung in the system) makes the others wait so long.
constexpr int kTurnsWaited = 8;

// The bound on the wait for the folder's turn: kTurnsWaited of the longest turns, or the
// settings' own bound where a test build gives one.
std::chrono::milliseconds turnWaitBound(const FetchSettings& settings);

// Runs the downloader on the system it is given, as an entry point or a test hands it over.
// Returns the exit status (0 saved; otherwise the failure's number, download_failure.h). A
// refused command line (anything but one bare file name that does not start with '-') writes
// nothing. Otherwise the run waits for the folder's turn, so that the downloaders of one folder
// never touch each other's lists; it then removes a list left by an earlier run, fetches the body into a temporary list and renames it onto the list name when
// whole, and keeps the turn until quibex has taken the list or kSavedListTurn has passed. On a
// failure to fetch or save, the temporary list is gone and the list name is held as unreachable
// for kUnreachableHold before the run returns. A run that gets no turn within the bound still
// answers: it waits until a list or held name that is there is gone (at most kSavedListTurn),
// holds the list name as unreachable, and returns the turn's failure. A run that cannot remove
// what holds the list name touches nothing more. Where the folder cannot be locked at all, the
// run says so and goes on without a turn.
int runDownloader(DownloaderSystem& system, std::span<const std::u16string> arguments,
                  const FetchSettings& settings, DownloadProgress& progress);

// Reports a refused command line and returns its exit status, for an entry point that refuses
// arguments it cannot even pass on (bytes that are no text in the user's character set).
int refuseCommandLine(const std::string& reason, DownloadProgress& progress);

}  // namespace quibex::downloader
