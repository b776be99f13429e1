// One run of the downloader: the command line, the fetch and the saving protocol.
#pragma once

#include <chrono>
#include <span>
#include <string>

#include "downloader/download_progress.h"
#include "downloader/fetch_settings.h"

namespace quibex::downloader {

// How long the list name stays held to say that the site is out of reach. quibex tests for the
// list every 5 seconds and must meet the held name at least once; 12 seconds covers two whole
// ticks, so a tick that comes late on a busy machine, or that falls just before the name
// appears, still finds it held. Longer would only delay the end of the downloader.
constexpr std::chrono::milliseconds kUnreachableHold = std::chrono::seconds(12);

// Returns the exit status (0 saved; otherwise the failure's number, download_failure.h). A
// refused command line writes nothing. Otherwise a list left by an earlier run is removed, the
// body is fetched into a temporary list and renamed onto the list name when whole; on any
// failure the temporary list is gone and the list name is held as unreachable for
// kUnreachableHold before the run returns.
int runDownloader(std::span<const std::u16string> arguments, const FetchSettings& settings,
                  DownloadProgress& progress);

// Reports a refused command line and returns its exit status, for an entry point that refuses
// arguments it cannot even pass on (bytes that are no text in the user's character set).
int refuseCommandLine(const std::string& reason, DownloadProgress& progress);

}  // namespace quibex::downloader
