// Where a fetch delivers the body of the answer.
#pragma once

#include <cstdint>
#include <span>

namespace quibex::downloader {

// The fetch calls these as the answer arrives. They enforce nothing of the fetch's rules
// themselves: a sink that wants a limit raises DownloaderError, and the fetch lets it through.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The length the server announced, when it announced one, before the first bytes.
  virtual void lengthKnown(std::uint64_t total) = 0;
  virtual void received(std::span<const char> bytes) = 0;
};

}  // namespace quibex::downloader
