// The version list reader: item rules on top of the platform's block reads.
#include "version_list/list_reader.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "version_list/byte_scan.h"
#include "version_list/plain_records.h"

namespace quibex {

namespace {

// One block is enough for any list whose first record names the application.
constexpr std::size_t kBlockSize = 64 * 1024;

constexpr const char* kReading = "reading the version list";

// Every ASCII byte, decoded in one piece by the platform to learn whether the code page
// keeps ASCII. Code pages decode character by character without state, and no ASCII byte starts
// a longer character in one, so when this decodes to itself every all-ASCII item does too.
// (Shift_JIS as glibc has it, for one, turns the backslash into a yen sign and fails the test.)
std::string asciiProbe() {
  std::string bytes;
  for (int c = 0; c < 0x80; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}

// Every character of a code page takes at most this many bytes (UTF-8, GB18030).
constexpr std::size_t kLongestCharacter = 4;

// What an item may hold when it is read whole, as the records of a list are listed.
constexpr std::size_t kWholeItem = static_cast<std::size_t>(-1);

[[noreturn]] void raiseInputPastEnd() {
  throw PlatformFailure(FailureNumber::InputPastEndOfFile, kReading, 0);
}

[[noreturn]] void raiseVersionTooLong() {
  throw PlatformFailure(FailureNumber::Overflow, kReading, 0);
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

inline ListReader::Item ListReader::collectItem(std::size_t room) {
  skipBlanks(!afterComma_);
  if (!dataLeft()) raiseInputPastEnd();
  if (*next_ == '"') {
    ++next_;
    const Item item = collectUntil(true, room);
    if (item.stopped) ++next_;
    return item;
  }
  Item item = collectUntil(false, room);
  std::size_t kept = item.bytes.size();
  while (kept != 0 && item.bytes[kept - 1] == ' ') --kept;
  item.bytes = item.bytes.substr(0, kept);
  return item;
}

inline ListReader::Item ListReader::collectUntil(bool quoted, std::size_t room) {
  const char* begin = next_;
  next_ = quoted ? findQuotationMark(begin, end_) : findUnquotedItemEnd(begin, end_);
  if (next_ == end_) return collectCutItem(begin, quoted, room);
  return Item{std::string_view(begin, static_cast<std::size_t>(next_ - begin)), true, true};
}

// No character of a code page is longer than kLongestCharacter bytes, and each yields at least
// one code unit, so bytes longer than that many times the text never decode to it.
inline bool ListReader::decodesTo(const Item& item, const std::u16string& text) {
  if (!item.whole || item.bytes.size() > kLongestCharacter * text.size()) return false;
  if (asciiDecoding_ == AsciiDecoding::ItselfInEveryByte && isAscii(item.bytes)) {
    return sameUnits(item.bytes, text);
  }
  return platform_.decodeCodePage(item.bytes) == text;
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
  withOutOfMemoryFailure(kReading, [&] {
    identifier = readItem();
    version = readItem();
  });
}

bool ListReader::findVersion(const std::u16string& appId, std::u16string& version) {
  return withOutOfMemoryFailure(kReading, [&] {
    learnAsciiDecoding();
    while (!atEnd()) {
      if (asciiDecoding_ == AsciiDecoding::ItselfInEveryByte && !afterComma_) {
        next_ += plainRecordsOfOthers(
            std::string_view(next_, static_cast<std::size_t>(end_ - next_)), appId);
        if (atEnd()) break;
      }
      // An identifier too long to be appId, and the version of another application, are
      // passed over without being gathered, so that the memory the lookup takes does not
      // depend on what the list holds.
      const bool found = decodesTo(collectItem(kLongestCharacter * appId.size()), appId);
      consumeItemEnd();
      if (found) {
        version = readVersion();
        return true;
      }
      collectItem(0);
      consumeItemEnd();
    }
    return false;
  });
}

void ListReader::close() {
  if (!file_) return;
  const std::unique_ptr<InputFile> file = std::move(file_);
  file->close();
}

std::u16string ListReader::readItem() {
  if (observed_) return readObservedItem();
  std::u16string text = platform_.decodeCodePage(collectItem(kWholeItem).bytes);
  consumeItemEnd();
  return text;
}

// readItem's steps with the places between them noted. Blanks are skipped first, as collectItem
// does, to see where the item starts; collectItem then finds none left to skip. How many bytes
// an unquoted item's text took, beside its value, tells whether blanks were trimmed from it.
std::u16string ListReader::readObservedItem() {
  skipBlanks(!afterComma_);
  ItemFacts facts;
  const std::size_t textBegin = observedSize();
  facts.quoted = dataLeft() && *next_ == '"';
  const Item item = collectItem(kWholeItem);
  const std::size_t textEnd = observedSize();
  std::u16string text = platform_.decodeCodePage(item.bytes);
  if (facts.quoted) {
    facts.unterminated = !item.stopped;
  } else {
    facts.blanksTrimmed = textEnd - textBegin > item.bytes.size();
  }
  consumeItemEnd();
  observed_->take(std::string_view(observedFrom_, next_));
  observedFrom_ = next_;
  observed_->itemRead(facts, textBegin, textEnd, afterComma_, text);
  return text;
}

std::u16string ListReader::readVersion() {
  const Item item = collectItem(kLongestCharacter * kLongestVersion);
  if (!item.whole) raiseVersionTooLong();
  std::u16string version = platform_.decodeCodePage(item.bytes);
  if (version.size() > kLongestVersion) raiseVersionTooLong();
  consumeItemEnd();
  return version;
}

ListReader::Item ListReader::collectCutItem(const char* begin, bool quoted, std::size_t room) {
  item_.clear();
  bool whole = true;
  keepPart(begin, end_, quoted, room, whole);
  while (fillBuffer()) {
    const char* stop = quoted ? findQuotationMark(next_, end_) : findUnquotedItemEnd(next_, end_);
    keepPart(next_, stop, quoted, room, whole);
    next_ = stop;
    if (stop != end_) return Item{item_, whole, true};
  }
  return Item{item_, whole, false};
}

// Past room, bytes are only looked at: an unquoted item whose dropped bytes are all blanks is
// still whole, since its trailing blanks are not part of it.
void ListReader::keepPart(const char* from, const char* to, bool quoted, std::size_t room,
                          bool& whole) {
  const std::size_t fits =
      std::min(static_cast<std::size_t>(to - from), room - std::min(room, item_.size()));
  item_.append(from, fits);
  from += fits;
  if (whole && from != to &&
      (quoted || std::find_if(from, to, [](char c) { return c != ' '; }) != to)) {
    whole = false;
  }
}

void ListReader::learnAsciiDecoding() {
  if (asciiDecoding_ != AsciiDecoding::Unknown) return;
  const std::string probe = asciiProbe();
  asciiDecoding_ = sameUnits(probe, platform_.decodeCodePage(probe))
                       ? AsciiDecoding::ItselfInEveryByte
                       : AsciiDecoding::Otherwise;
}

}  // namespace quibex
