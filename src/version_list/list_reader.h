// Reading the version list item by item.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "version_list/item_observer.h"

namespace quibex {

// Reads a version list sequentially, two comma-separated items at a time. The file is read in
// large blocks; each item's bytes are turned into UTF-16 once the whole item is known, so a
// character cut by a block boundary is decoded whole.
//
// Item rules: blanks in front of an item are skipped. An item that starts with a quotation mark
// runs to the next quotation mark, the marks dropped; what stands between the closing mark and
// the next comma or line end is dropped too. Any other item runs to the next comma or line end,
// without its trailing blanks. The comma or line end that closes an item is consumed with it; an
// item that reaches the end of the file ends there. CR LF, a lone CR and a lone LF each end a
// line. Empty lines hold no items, but an item right after a comma may be empty.
class ListReader {
 public:
  // The longest version that the lookup takes: far beyond any real version string, and short
  // enough for a box.
  static constexpr std::size_t kLongestVersion = 1024;

  explicit ListReader(Platform& platform);

  // Opens the list for reading from its beginning. Raises the platform's open failures.
  void open(const std::u16string& name);

  // True when no item is left to read.
  bool atEnd();

  // Reads the next two items. Raises 62 when the data ends before an item starts.
  void readPair(std::u16string& identifier, std::u16string& version);

  // Reads pairs, as readPair does, up to the first whose identifier is appId, and puts its
  // version in version; false, with version untouched, when the list ends first. The same as
  // atEnd and readPair in a loop, but a long list is mostly records of other applications, and
  // this spares turning each of them into text, and keeps none of them in memory. Raises 6
  // when appId's version is longer than kLongestVersion code units.
  bool findVersion(const std::u16string& appId, std::u16string& version);

  // Closes the list.
  void close();

  // Tells the observer, from the next open on, about every item that readPair reads. The lookup
  // (findVersion) is not observed.
  void observe(ItemObserver& observer);

 private:
  // An item as collected: its value, and what the item rules did to it. The view is good only
  // until the buffer is filled again, which consuming the item's end may do.
  struct Item {
    std::string_view bytes;
    // False when the item ran past the room it was given: then bytes hold only its beginning.
    bool whole;
    // False when the end of the file came before the byte that stops the item.
    bool stopped;
    bool quoted;
    // Blanks at the end of an unquoted item were dropped from bytes.
    bool blanksTrimmed;
  };

  // The one way an item is read: collects it, with at most room of its bytes gathered, hands it
  // to use while its bytes are still in the buffer, and only then consumes what closes it.
  // Returns what use returns.
  template <typename Use>
  auto takeItem(std::size_t room, Use&& use);
  std::u16string readItem();
  std::u16string readVersion();
  // The next item's value, up to but not including what closes it. An item that runs past the
  // block it starts in is gathered over blocks up to room bytes, and only scanned beyond. Tells
  // the observer, if there is one, where the item's text starts and ends.
  Item collectItem(std::size_t room);
  // The bytes up to (not including) the first byte that stops the item, taken in place when
  // they lie in one block.
  Item collectUntil(bool quoted, std::size_t room);
  // The same for an item that runs past the block it starts in, from begin on: it is gathered
  // in item_ over as many blocks as it spans, as far as room allows.
  Item collectCutItem(const char* begin, bool quoted, std::size_t room);
  void keepPart(const char* from, const char* to, bool quoted, std::size_t room, bool& whole);
  bool decodesTo(const Item& item, const std::u16string& text);
  void learnAsciiDecoding();
  void skipBlanks(bool alsoLineEnds);
  void consumeItemEnd();
  bool dataLeft() { return next_ != end_ || fillBuffer(); }
  bool fillBuffer();

  Platform& platform_;
  std::unique_ptr<InputFile> file_;
  std::vector<char> buffer_;
  // The bytes of the block not yet read: next_ up to end_.
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool endOfFile_ = false;
  // Whether the item before ended with a comma: then a line end right away closes an empty
  // item, where otherwise it is an empty line and skipped.
  bool afterComma_ = false;
  // Holds an item, or its beginning, that a block boundary cuts.
  std::string item_;
  // Whether each ASCII byte decodes to the code unit of the same value; learnt from the
  // platform at the first lookup.
  enum class AsciiDecoding { Unknown, ItselfInEveryByte, Otherwise };
  AsciiDecoding asciiDecoding_ = AsciiDecoding::Unknown;
  // Only when observed: the bytes behind the current item.
  std::unique_ptr<ObservedStretch> observed_;
};

}  // namespace quibex
