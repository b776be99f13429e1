// What the downloader shows of a run: nothing but a line on failure on Linux, a window on Windows.
#pragma once

#include <cstdint>

#include "downloader/download_failure.h"

namespace quibex::downloader {

// Called on the thread that runs runDownloader; a window must hand the news to its own thread.
class DownloadProgress {
 public:
  virtual ~DownloadProgress() = default;
  virtual void started() {}
  virtual void lengthKnown(std::uint64_t /*total*/) {}
  virtual void received(std::uint64_t /*soFar*/) {}
  virtual void failed(const FetchFailure& /*failure*/) {}
};

}  // namespace quibex::downloader
