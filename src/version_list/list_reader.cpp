// The version list reader: item rules on top of the platform's block reads.
#include "version_list/list_reader.h"

#include <new>
#include <span>
#include <string>
#include <string_view>

#include "version_list/byte_scan.h"
#include "version_list/plain_records.h"

namespace quibex {

namespace {

// One block is enough for any list whose first record names the application.
constexpr std::size_t kBlockSize = 64 * 1024;

// Every ASCII byte, decoded in one piece by the platform to learn whether the code page
// keeps ASCII. Code pages decode character by character without state, and no ASCII byte starts
// a longer character in one, so when this decodes to itself every all-ASCII item does too.
// (Shift_JIS as glibc has it, for one, turns the backslash into a yen sign and fails the test.)
std::string asciiProbe() {
  std::string bytes;
  for (int c = 0; c < 0x80; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}

[[noreturn]] void raiseInputPastEnd() {
  throw PlatformFailure(FailureNumber::InputPastEndOfFile, "reading the version list", 0);
}

}  // namespace

ListReader::ListReader(Platform& platform) : platform_(platform), buffer_(kBlockSize) {}

void ListReader::open(const std::u16string& name) {
  file_ = platform_.openForReading(name);
  next_ = nullptr;
  end_ = nullptr;
  endOfFile_ = false;
  afterComma_ = false;
  if (observed_) observed_->restart();
  observedFrom_ = nullptr;
}

void ListReader::observe(ItemObserver& observer) {
  observed_ = std::make_unique<ObservedStretch>(observer);
}

bool ListReader::fillBuffer() {
  if (endOfFile_) return false;
  if (observed_) observed_->take(std::string_view(observedFrom_, end_));
  const std::size_t filled = file_->read(std::span<char>(buffer_));
  next_ = buffer_.data();
  end_ = next_ + filled;
  endOfFile_ = filled == 0;
  observedFrom_ = next_;
  return !endOfFile_;
}

// The steps of reading an item run for every item of a long list: they are asked to be inlined.
inline void ListReader::skipBlanks(bool alsoLineEnds) {
  while (dataLeft()) {
    const char c = *next_;
    if (c != ' ' && !(alsoLineEnds && isLineEnd(c))) return;
    ++next_;
  }
}

inline std::string_view ListReader::collectItem() {
  skipBlanks(!afterComma_);
  if (!dataLeft()) raiseInputPastEnd();
  bool stopped = false;
  if (*next_ == '"') {
    ++next_;
    const std::string_view value = collectUntil(true, stopped);
    if (stopped) ++next_;
    return value;
  }
  const std::string_view value = collectUntil(false, stopped);
  std::size_t kept = value.size();
  while (kept != 0 && value[kept - 1] == ' ') --kept;
  return value.substr(0, kept);
}

inline std::string_view ListReader::collectUntil(bool quoted, bool& stopped) {
  const char* begin = next_;
  next_ = quoted ? findQuotationMark(begin, end_) : findUnquotedItemEnd(begin, end_);
  if (next_ == end_) return collectCutItem(begin, quoted, stopped);
  stopped = true;
  return std::string_view(begin, static_cast<std::size_t>(next_ - begin));
}

inline bool ListReader::decodesTo(std::string_view bytes, const std::u16string& text) {
  if (asciiDecoding_ == AsciiDecoding::ItselfInEveryByte && isAscii(bytes)) {
    return sameUnits(bytes, text);
  }
  return platform_.decodeCodePage(bytes) == text;
}

inline void ListReader::consumeItemEnd() {
  afterComma_ = false;
  while (dataLeft()) {
    const char c = *next_++;
    if (c == ',') {
      afterComma_ = true;
      return;
    }
    if (c == '\n') return;
    if (c == '\r') {
      if (dataLeft() && *next_ == '\n') ++next_;
      return;
    }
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

bool ListReader::findVersion(const std::u16string& appId, std::u16string& version) {
  try {
    learnAsciiDecoding();
    while (!atEnd()) {
      if (asciiDecoding_ == AsciiDecoding::ItselfInEveryByte && !afterComma_) {
        next_ += plainRecordsOfOthers(
            std::string_view(next_, static_cast<std::size_t>(end_ - next_)), appId);
        if (atEnd()) break;
      }
      const bool found = decodesTo(collectItem(), appId);
      consumeItemEnd();
      if (found) {
        version = readItem();
        return true;
      }
      collectItem();
      consumeItemEnd();
    }
    return false;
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
  if (observed_) return readObservedItem();
  std::u16string text = platform_.decodeCodePage(collectItem());
  consumeItemEnd();
  return text;
}

// readItem's steps with the places between them noted. Blanks are skipped first, as collectItem
// does, to see where the item starts; collectItem then finds none left to skip. How many bytes
// the item's text took, beside its value, tells whether blanks were trimmed from it or, quoted,
// whether its closing mark came.
std::u16string ListReader::readObservedItem() {
  skipBlanks(!afterComma_);
  ItemFacts facts;
  const std::size_t textBegin = observedSize();
  facts.quoted = dataLeft() && *next_ == '"';
  const std::string_view value = collectItem();
  const std::size_t textEnd = observedSize();
  std::u16string text = platform_.decodeCodePage(value);
  const std::size_t written = textEnd - textBegin;
  if (facts.quoted) {
    facts.unterminated = written == value.size() + 1;
  } else {
    facts.blanksTrimmed = written > value.size();
  }
  consumeItemEnd();
  observed_->take(std::string_view(observedFrom_, next_));
  observedFrom_ = next_;
  observed_->itemRead(facts, textBegin, textEnd, afterComma_, text);
  return text;
}

std::string_view ListReader::collectCutItem(const char* begin, bool quoted, bool& stopped) {
  item_.assign(begin, end_);
  while (fillBuffer()) {
    const char* stop = quoted ? findQuotationMark(next_, end_) : findUnquotedItemEnd(next_, end_);
    item_.append(next_, stop);
    next_ = stop;
    if (stop != end_) {
      stopped = true;
      return item_;
    }
  }
  stopped = false;
  return item_;
}

void ListReader::learnAsciiDecoding() {
  if (asciiDecoding_ != AsciiDecoding::Unknown) return;
  const std::string probe = asciiProbe();
  asciiDecoding_ = sameUnits(probe, platform_.decodeCodePage(probe))
                       ? AsciiDecoding::ItselfInEveryByte
                       : AsciiDecoding::Otherwise;
}

}  // namespace quibex
