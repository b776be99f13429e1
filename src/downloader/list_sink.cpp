// The temporary list's sink and its size limit.
#include "downloader/list_sink.h"

#include <string>

namespace quibex::downloader {

namespace {

// The size told is the bytes written plus the chunk that would cross the limit, hence "or more".
[[noreturn]] void raiseTooLarge(std::uint64_t size, std::uint64_t maxBytes) {
  throw DownloaderError(DownloadFailure::TooLarge, 0,
                        "the list has " + std::to_string(size) + " bytes or more, the limit is " +
                            std::to_string(maxBytes));
}

}  // namespace

ListSink::ListSink(TemporaryList& list, std::uint64_t maxBytes, DownloadProgress& progress)
    : list_(list), maxBytes_(maxBytes), progress_(progress) {}

// A length equal to the limit is allowed.
void ListSink::lengthKnown(std::uint64_t total) {
  if (total > maxBytes_) raiseTooLarge(total, maxBytes_);
  progress_.lengthKnown(total);
}

void ListSink::received(std::span<const char> bytes) {
  // Compared with the room left, not by adding, so the sum cannot overflow: with a limit of 100
  // and 90 written, an 11-byte chunk exceeds the 10 left and is refused, as 101 bytes.
  if (bytes.size() > maxBytes_ - written_) raiseTooLarge(written_ + bytes.size(), maxBytes_);
  list_.write(bytes);
  written_ += bytes.size();
  progress_.received(written_);
}

}  // namespace quibex::downloader
