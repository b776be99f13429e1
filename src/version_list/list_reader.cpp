// The version list reader: item rules on top of the platform's block reads.
#include "version_list/list_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace quibex {

namespace {

// One block is enough for any list whose first record names the application.
constexpr std::size_t kBlockSize = 64 * 1024;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Item text is mostly letters, digits and dots, all above the comma: one comparison rules them
// out before the three bytes that end an unquoted item are told apart.
bool endsUnquotedItem(char c) {
  return static_cast<unsigned char>(c) <= ',' && (c == ',' || isLineEnd(c));
}

// Blanks, quotation marks, commas and line ends all lie at or below the comma.
bool startsPlainItem(char c) { return static_cast<unsigned char>(c) > ','; }

// The first byte from next on that ends an unquoted item, or end. Eight bytes at a time are
// tested for bytes at or below the comma, each such byte flagged by its top bit; setting the top
// bit before subtracting keeps one byte from borrowing from the next, so the flags are exact. On
// a little-endian machine the lowest flag is the first such byte.
inline const char* findUnquotedItemEnd(const char* next, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  while (end - next >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, next, sizeof word);
    std::uint64_t flags = ~((word | kTopBits) - kOnes * (',' + 1)) & ~word & kTopBits;
    if constexpr (std::endian::native == std::endian::little) {
      for (; flags != 0; flags &= flags - 1) {
        const int topBit = std::countr_zero(flags);
        if (endsUnquotedItem(static_cast<char>(word >> (topBit - 7)))) return next + topBit / 8;
      }
    } else if (flags != 0) {
      for (const char* c = next; c != next + 8; ++c) {
        if (endsUnquotedItem(*c)) return c;
      }
    }
    next += 8;
  }
  while (next != end && !endsUnquotedItem(*next)) ++next;
  return next;
}

const char* findQuotationMark(const char* next, const char* end) {
  const void* mark = std::memchr(next, '"', static_cast<std::size_t>(end - next));
  return mark ? static_cast<const char*>(mark) : end;
}

bool isAscii(std::string_view bytes) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    any |= word;
  }
  for (; i < bytes.size(); ++i) any |= static_cast<unsigned char>(bytes[i]);
  return (any & 0x8080808080808080) == 0;
}

// Every ASCII byte, decoded in one piece by the platform to learn whether the code page
// keeps ASCII. Code pages decode character by character without state, and no ASCII byte starts
// a longer character in one, so when this decodes to itself every all-ASCII item does too.
// (Shift_JIS as glibc has it, for one, turns the backslash into a yen sign and fails the test.)
std::string asciiProbe() {
  std::string bytes;
  for (int c = 0; c < 0x80; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}

bool sameUnits(std::string_view bytes, const std::u16string& text) {
  if (bytes.size() != text.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) != text[i]) return false;
  }
  return true;
}

// Most of a long list is records like App000123,4.5.67 of other applications. Such records are
// passed over here in one go, as long as they lie wholly in the block: each starts with neither a
// blank nor a quotation mark, its identifier is plain ASCII and runs to a comma with no blank
// before it, and its version runs to a line end, so the item rules have nothing to skip, trim or
// gather across blocks. The caller has made sure that the code page keeps ASCII, so that the
// identifier is compared byte for byte. Returns the start of the first record that is not such a
// one, for the item rules.
const char* skipOtherPlainRecords(const char* next, const char* end, const std::u16string& appId) {
  for (;;) {
    const char* identifier = next;
    if (identifier == end || !startsPlainItem(*identifier)) return next;
    const char* comma = findUnquotedItemEnd(identifier, end);
    if (comma == end || *comma != ',' || comma[-1] == ' ') return next;
    const std::string_view identifierBytes(identifier,
                                           static_cast<std::size_t>(comma - identifier));
    if (!isAscii(identifierBytes) || sameUnits(identifierBytes, appId)) return next;
    const char* version = comma + 1;
    if (version == end || !startsPlainItem(*version)) return next;
    const char* lineEnd = findUnquotedItemEnd(version, end);
    if (lineEnd == end || *lineEnd == ',') return next;
    const char* after = lineEnd + 1;
    if (*lineEnd == '\r') {
      if (after == end) return next;
      if (*after == '\n') ++after;
    }
    next = after;
  }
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
}

bool ListReader::fillBuffer() {
  if (endOfFile_) return false;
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
        next_ = skipOtherPlainRecords(next_, end_, appId);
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
  std::u16string text = platform_.decodeCodePage(collectItem());
  consumeItemEnd();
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
