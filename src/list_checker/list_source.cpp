// A list held in memory, read as a file is, with the failure that a reading of the file met.
#include "list_checker/list_source.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/failure.h"

namespace quibex {

namespace {

// Both readAllBytes and readOnce read in blocks of this size, into a buffer on the stack.
constexpr std::size_t kBlockSize = 64 * 1024;

// What one reading of a list met: its bytes, and the failure that ended it, where it struck.
struct ListReading {
  enum class Step { Opening, Reading, Closing };
  std::string bytes;
  std::optional<PlatformFailure> failure;
  // Has a meaning only when failure is set: the step at which the kept reading stopped.
  Step failedAt = Step::Opening;

  // Throws only at the step where the kept reading failed, so a replay meets the failure at the
  // same point as the first reading did.
  void raiseIfFailedAt(Step step) const {
    if (failure && failedAt == step) throw *failure;
  }
};

class MemoryInputFile : public InputFile {
 public:
  explicit MemoryInputFile(std::shared_ptr<const ListReading> reading)
      : reading_(std::move(reading)) {}

  std::size_t read(std::span<char> buffer) override {
    const std::string& bytes = reading_->bytes;
    // A reading failure is thrown only once every kept byte has been handed out; without one, a
    // read at the end returns 0, which ends the caller's loop.
    if (next_ == bytes.size()) reading_->raiseIfFailedAt(ListReading::Step::Reading);
    const std::size_t count = std::min(buffer.size(), bytes.size() - next_);
    std::copy_n(bytes.data() + next_, count, buffer.data());
    next_ += count;
    return count;
  }

  void close() override { reading_->raiseIfFailedAt(ListReading::Step::Closing); }

 private:
  std::shared_ptr<const ListReading> reading_;
  std::size_t next_ = 0;
};

ListSource replayed(std::u16string name, std::shared_ptr<const ListReading> reading) {
  // Each call throws the opening failure if the reading stopped there, else gives a new file at
  // byte 0; every such file shares the one kept reading.
  return {std::move(name), [reading] {
            reading->raiseIfFailedAt(ListReading::Step::Opening);
            return std::make_unique<MemoryInputFile>(reading);
          }};
}

// Reads what the file holds behind its first bytes.
class ShortenedInputFile : public InputFile {
 public:
  ShortenedInputFile(std::unique_ptr<InputFile> file, std::size_t skipped)
      : file_(std::move(file)), skipped_(skipped) {}

  // Loops until a read gets past the skipped bytes or the file ends. For example, with 3 to skip:
  // a read of 2 bytes drops both and loops; a next read of 5 drops 1, moves the other 4 to the
  // front and returns 4.
  std::size_t read(std::span<char> buffer) override {
    for (;;) {
      const std::size_t got = file_->read(buffer);
      if (skipped_ == 0 || got == 0) return got;
      const std::size_t dropped = std::min(got, skipped_);
      skipped_ -= dropped;
      if (dropped < got) {
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(dropped),
                  buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.begin());
        return got - dropped;
      }
    }
  }

  void close() override { file_->close(); }

 private:
  std::unique_ptr<InputFile> file_;
  std::size_t skipped_;
};

}  // namespace

ListSource withoutFirstBytes(ListSource source, std::size_t count) {
  // Every opening opens the underlying source afresh and skips count bytes of that new file; the
  // name stays the source's own.
  return {source.name, [open = std::move(source.open), count] {
            return std::make_unique<ShortenedInputFile>(open(), count);
          }};
}

std::string readAllBytes(const ListSource& source) {
  const std::unique_ptr<InputFile> file = source.open();
  std::string bytes;
  char block[kBlockSize];
  while (const std::size_t got = file->read(block)) bytes.append(block, got);
  // Closing can throw as well, so a failure at closing reaches the caller after every byte has
  // been read.
  file->close();
  return bytes;
}

ListSource listSourceOfBytes(std::u16string name, std::string bytes) {
  auto reading = std::make_shared<ListReading>();
  reading->bytes = std::move(bytes);
  return replayed(std::move(name), std::move(reading));
}

ListSource readOnce(const ListSource& source) {
  auto reading = std::make_shared<ListReading>();
  // Advanced before each phase, so a caught failure is recorded with the step it struck in, and
  // the replay raises it at the same place.
  ListReading::Step step = ListReading::Step::Opening;
  try {
    const std::unique_ptr<InputFile> file = source.open();
    step = ListReading::Step::Reading;
    char block[kBlockSize];
    while (const std::size_t got = file->read(block)) {
      // A list too large to keep ends the reading with failure 7, as any operation that runs out
      // of memory does.
      withOutOfMemoryFailure("keeping the list", [&] { reading->bytes.append(block, got); });
    }
    step = ListReading::Step::Closing;
    file->close();
  } catch (const PlatformFailure& failure) {
    reading->failure = failure;
    reading->failedAt = step;
  }
  // The failure is kept, not thrown: it is thrown later, from whichever replay reaches its step.
  return replayed(source.name, std::move(reading));
}

}  // namespace quibex
