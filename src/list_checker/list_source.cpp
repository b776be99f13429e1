// A list held in memory, read as a file is.
#include "list_checker/list_source.h"

#include <algorithm>
#include <utility>

namespace quibex {

namespace {

class MemoryInputFile : public InputFile {
 public:
  explicit MemoryInputFile(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

  std::size_t read(std::span<char> buffer) override {
    const std::size_t count = std::min(buffer.size(), bytes_->size() - next_);
    std::copy_n(bytes_->data() + next_, count, buffer.data());
    next_ += count;
    return count;
  }

  void close() override {}

 private:
  std::shared_ptr<const std::string> bytes_;
  std::size_t next_ = 0;
};

// Reads what the file holds behind its first bytes.
class ShortenedInputFile : public InputFile {
 public:
  ShortenedInputFile(std::unique_ptr<InputFile> file, std::size_t skipped)
      : file_(std::move(file)), skipped_(skipped) {}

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
  return {source.name, [open = std::move(source.open), count] {
            return std::make_unique<ShortenedInputFile>(open(), count);
          }};
}

std::string readAllBytes(const ListSource& source) {
  const std::unique_ptr<InputFile> file = source.open();
  std::string bytes;
  char block[64 * 1024];
  while (const std::size_t got = file->read(block)) bytes.append(block, got);
  file->close();
  return bytes;
}

ListSource listSourceOfBytes(std::u16string name, std::string bytes) {
  auto held = std::make_shared<const std::string>(std::move(bytes));
  return {std::move(name), [held] { return std::make_unique<MemoryInputFile>(held); }};
}

}  // namespace quibex
