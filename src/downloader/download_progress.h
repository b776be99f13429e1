// What the downloader shows of a run: nothing but a line on failure on Linux, a window on Windows.
#pragma once

#include <cstdint>

#include "downloader/download_failure.h"

namespace quibex::downloader {

// Called on the thread that runs runDownloader; a window must hand the news to its own thread.
class DownloadProgress {
 public:
  virtual ~DownloadProgress() = default;
  // The run has the folder's turn and begins; a run that waits for its turn shows nothing.
  virtual void started() {}
  virtual void lengthKnown(std::uint64_t /*total*/) {}
  virtual void received(std::uint64_t /*soFar*/) {}
  // The list is saved under its name: the run may still wait for quibex to take it.
  virtual void saved() {}
  // The run failed; unless it was refused or got no turn, the name is held next.
  virtual void failed(const DownloaderError& /*failure*/) {}
  // The run goes on without something it would have had (the folder's turn), said as a failure
  // is said.
  virtual void warned(const DownloaderError& /*missing*/) {}
};

}  // namespace quibex::downloader
