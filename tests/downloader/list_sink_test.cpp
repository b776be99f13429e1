// The temporary list's sink: the size limit at its edge, and what it tells the progress.
#include "downloader/list_sink.h"

#include <gtest/gtest.h>

namespace quibex::downloader {
namespace {

// Keeps every byte the sink passes to write, in order, in written; commit does nothing, so the
// tests see exactly what reached the list and nothing else.
class CollectingList : public TemporaryList {
 public:
  void write(std::span<const char> bytes) override { written.append(bytes.begin(), bytes.end()); }
  void commit() override {}
  std::string written;
};

// What the sink tells of the bytes written so far.
class WrittenSoFar : public DownloadProgress {
 public:
  void received(std::uint64_t soFar) override { written = soFar; }
  std::uint64_t written = 0;
};

// Passes only when work throws a DownloaderError of kind TooLarge; returning normally is reported
// as a failure, and any other exception leaves the call and fails the test.
void expectTooLarge(auto&& work) {
  try {
    work();
    ADD_FAILURE() << "not refused";
  } catch (const DownloaderError& failure) {
    EXPECT_EQ(failure.kind(), DownloadFailure::TooLarge);
  }
}

TEST(ListSink, ABodyOfExactlyTheLimitIsWhole) {
  CollectingList list;
  WrittenSoFar progress;
  // With a limit of 8, an announced length of 8 and chunks of 4, 0 and 4 bytes, the total reaches
  // the limit exactly and is kept. The empty chunk changes nothing, and the progress ends at the
  // running total of 8, not at the last chunk's 4.
  ListSink sink(list, 8, progress);
  sink.lengthKnown(8);
  sink.received(std::string_view("1234"));
  sink.received(std::string_view(""));
  sink.received(std::string_view("5678"));
  EXPECT_EQ(list.written, "12345678");
  EXPECT_EQ(progress.written, 8u);
}

TEST(ListSink, OneBytePastTheLimitIsRefusedAndNotWritten) {
  CollectingList list;
  DownloadProgress progress;
  ListSink sink(list, 8, progress);
  sink.received(std::string_view("12345678"));
  // After 8 bytes, one more makes 9 > 8: it is refused before it is written, so the list keeps the
  // first 8.
  expectTooLarge([&] { sink.received(std::string_view("9")); });
  EXPECT_EQ(list.written, "12345678");

  CollectingList other;
  ListSink fresh(other, 8, progress);
  // A single chunk of 9 is refused whole rather than cut to the 8 that would fit.
  expectTooLarge([&] { fresh.received(std::string_view("123456789")); });
  EXPECT_EQ(other.written, "");
}

TEST(ListSink, AnAnnouncedLengthPastTheLimitIsRefusedAtOnce) {
  CollectingList list;
  DownloadProgress progress;
  ListSink sink(list, 8, progress);
  expectTooLarge([&] { sink.lengthKnown(9); });
  ListSink huge(list, 8, progress);
  // The largest announced length is refused just as 9 is.
  expectTooLarge([&] { huge.lengthKnown(UINT64_MAX); });
}

}  // namespace
}  // namespace quibex::downloader
