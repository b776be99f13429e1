// Hand-written fakes of the backend's functions, for the core's run protocol: each call is
// written down, and the fetch does what the test scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "downloader/download_failure.h"

namespace quibex::downloader::fake {

struct Script {
  std::optional<std::uint64_t> announcedLength;
  std::vector<std::string> chunks;           // delivered to the sink in order
  std::optional<FetchFailure> fetchFailure;  // raised after the chunks
  bool fetchRunsOutOfMemory = false;
  std::optional<FetchFailure> createFailure;
  std::optional<FetchFailure> commitFailure;
  std::optional<FetchFailure> holdFailure;
  std::optional<FetchFailure> removeFailure;
  std::optional<FetchFailure> turnFailure;  // raised by takeTurn instead of a turn
};

// The script for the next calls, and what they did: "remove kez.csv", "create kez.csv",
// "write abc", "commit", "discard", "hold kez.csv 12000ms".
Script& script();
std::vector<std::string>& calls();
// Those calls and the folder's turn around them, in order: "turn 152000ms" (taken, with its
// bound), "wait taken kez.csv 12000ms", "end of turn".
std::vector<std::string>& everyCall();
void reset();

}  // namespace quibex::downloader::fake
