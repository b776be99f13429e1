// The version list reader: item rules on top of the platform's block reads.
#include "version_list/list_reader.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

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

// The room of an item that is gathered however long it is, as readPair gathers every item.
constexpr std::size_t kRoomForAnyItem = static_cast<std::size_t>(-1);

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
}

void ListReader::observe(ItemObserver& observer) {
  observed_ = std::make_unique<ObservedStretch>(observer);
}

bool ListReader::fillBuffer() {
  if (endOfFile_) return false;
  if (observed_) observed_->newBlock(end_, buffer_.data());
  const std::size_t filled = file_->read(std::span<char>(buffer_));
  next_ = buffer_.data();
  end_ = next_ + filled;
  endOfFile_ = filled == 0;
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
  if (observed_) observed_->itemStarts(next_);
  Item item;
  if (*next_ == '"') {
    ++next_;
    item = collectUntil(true, room);
    if (item.stopped) ++next_;
  } else {
    item = collectUntil(false, room);
    std::size_t kept = item.bytes.size();
    while (kept != 0 && item.bytes[kept - 1] == ' ') --kept;
    item.blanksTrimmed = kept != item.bytes.size();
    item.bytes = item.bytes.substr(0, kept);
  }
  if (observed_) observed_->textEnds(next_);
  return item;
}

inline ListReader::Item ListReader::collectUntil(bool quoted, std::size_t room) {
  const char* begin = next_;
  next_ = quoted ? findQuotationMark(begin, end_) : findUnquotedItemEnd(begin, end_);
  if (next_ == end_) return collectCutItem(begin, quoted, room);
  return Item{std::string_view(begin, static_cast<std::size_t>(next_ - begin)), true, true,
              quoted, false};
}

template <typename Use>
inline auto ListReader::takeItem(std::size_t room, Use&& use) {
  const Item item = collectItem(room);
  if constexpr (std::is_void_v<decltype(use(item))>) {
    use(item);
    consumeItemEnd();
  } else {
    auto result = use(item);
    consumeItemEnd();
    return result;
  }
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
        next_ += recordsOfOthers(
            std::string_view(next_, static_cast<std::size_t>(end_ - next_)), appId);
        if (atEnd()) break;
      }
      // An identifier too long to be appId, and the version of another application, are
      // passed over without being gathered, so that the memory the lookup takes does not
      // depend on what the list holds.
      const bool found = takeItem(kLongestCharacter * appId.size(), [&](const Item& identifier) {
        return decodesTo(identifier, appId);
      });
      if (found) {
        version = readVersion();
        return true;
      }
      takeItem(0, [](const Item&) {});
    }
    return false;
  });
}

void ListReader::close() {
  if (!file_) return;
  const std::unique_ptr<InputFile> file = std::move(file_);
  file->close();
}

// The facts that the item rules leave in the item are taken from it here; those that the bytes
// around it show, the stretch works out.
std::u16string ListReader::readItem() {
  ItemFacts facts;
  std::u16string text = takeItem(kRoomForAnyItem, [&](const Item& item) {
    facts.unterminated = item.quoted && !item.stopped;
    facts.blanksTrimmed = item.blanksTrimmed;
    return platform_.decodeCodePage(item.bytes);
  });
  if (observed_) observed_->itemRead(next_, facts, afterComma_, text);
  return text;
}

std::u16string ListReader::readVersion() {
  return takeItem(kLongestCharacter * kLongestVersion, [&](const Item& item) {
    if (!item.whole) raiseVersionTooLong();
    std::u16string version = platform_.decodeCodePage(item.bytes);
    if (version.size() > kLongestVersion) raiseVersionTooLong();
    return version;
  });
}

ListReader::Item ListReader::collectCutItem(const char* begin, bool quoted, std::size_t room) {
  item_.clear();
  bool whole = true;
  keepPart(begin, end_, quoted, room, whole);
  while (fillBuffer()) {
    const char* stop = quoted ? findQuotationMark(next_, end_) : findUnquotedItemEnd(next_, end_);
    keepPart(next_, stop, quoted, room, whole);
    next_ = stop;
    if (stop != end_) return Item{item_, whole, true, quoted, false};
  }
  return Item{item_, whole, false, quoted, false};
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
