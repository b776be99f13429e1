// The sink that writes the body into the temporary list and holds it to the size limit.
#pragma once

#include <cstdint>

#include "downloader/body_sink.h"
#include "downloader/download_progress.h"
#include "downloader/saved_list.h"

namespace quibex::downloader {

// Counts what it writes and raises DownloaderError(TooLarge) before writing a byte past maxBytes,
// or as soon as the announced length is larger. The backend's own limit (a library option) may
// stop a fetch earlier; this count holds whatever the server announces or leaves out.
class ListSink : public BodySink {
 public:
  ListSink(TemporaryList& list, std::uint64_t maxBytes, DownloadProgress& progress);

  void lengthKnown(std::uint64_t total) override;
  void received(std::span<const char> bytes) override;

 private:
  TemporaryList& list_;
  std::uint64_t maxBytes_;
  DownloadProgress& progress_;
  std::uint64_t written_ = 0;
};

}  // namespace quibex::downloader
