// The version list reader: item rules on top of the platform's block reads.
#include "version_list/list_reader.h"

#include <cstring>
#include <new>
#include <span>

namespace quibex {

namespace {

// One block is enough for any list whose first record names the application.
constexpr std::size_t kBlockSize = 64 * 1024;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

bool endsUnquotedItem(char c) { return c == ',' || isLineEnd(c); }

PlatformFailure inputPastEnd() {
  return PlatformFailure(FailureNumber::InputPastEndOfFile, "reading the version list", 0);
}

}  // namespace

ListReader::ListReader(Platform& platform) : platform_(platform), buffer_(kBlockSize) {}

void ListReader::open(const std::u16string& name) {
  file_ = platform_.openForReading(name);
  position_ = 0;
  filled_ = 0;
  endOfFile_ = false;
  afterComma_ = false;
}

bool ListReader::fillBuffer() {
  if (endOfFile_) return false;
  position_ = 0;
  filled_ = file_->read(std::span<char>(buffer_));
  endOfFile_ = filled_ == 0;
  return !endOfFile_;
}

bool ListReader::dataLeft() { return position_ < filled_ || fillBuffer(); }

void ListReader::skipBlanks(bool alsoLineEnds) {
  while (dataLeft()) {
    const char c = buffer_[position_];
    if (c != ' ' && !(alsoLineEnds && isLineEnd(c))) return;
    ++position_;
  }
}

bool ListReader::atEnd() {
  skipBlanks(!afterComma_);
  return !dataLeft();
}

void ListReader::readPair(std::u16string& identifier, std::u16string& version) {
  try {
    identifier = readItem();
    version = readItem();
  } catch (const std::bad_alloc&) {
    throw PlatformFailure(FailureNumber::OutOfMemory, "reading the version list", 0);
  }
}

void ListReader::close() {
  if (!file_) return;
  const std::unique_ptr<InputFile> file = std::move(file_);
  file->close();
}

std::u16string ListReader::readItem() {
  skipBlanks(!afterComma_);
  if (!dataLeft()) throw inputPastEnd();
  item_.clear();
  if (buffer_[position_] == '"') {
    ++position_;
    if (collectUntil(true)) ++position_;
  } else {
    collectUntil(false);
    const std::size_t kept = item_.find_last_not_of(' ');
    item_.resize(kept == std::string::npos ? 0 : kept + 1);
  }
  consumeItemEnd();
  return platform_.decodeCodePage(item_);
}

bool ListReader::collectUntil(bool quoted) {
  while (dataLeft()) {
    const char* begin = buffer_.data() + position_;
    const char* end = buffer_.data() + filled_;
    const char* stop = begin;
    if (quoted) {
      const void* mark = std::memchr(begin, '"', static_cast<std::size_t>(end - begin));
      stop = mark ? static_cast<const char*>(mark) : end;
    } else {
      while (stop != end && !endsUnquotedItem(*stop)) ++stop;
    }
    item_.append(begin, stop);
    position_ = static_cast<std::size_t>(stop - buffer_.data());
    if (stop != end) return true;
  }
  return false;
}

void ListReader::consumeItemEnd() {
  afterComma_ = false;
  while (dataLeft()) {
    const char c = buffer_[position_++];
    if (c == ',') {
      afterComma_ = true;
      return;
    }
    if (c == '\n') return;
    if (c == '\r') {
      if (dataLeft() && buffer_[position_] == '\n') ++position_;
      return;
    }
  }
}

}  // namespace quibex
