// What the reader tells a program that checks lists about each item it reads: the line it stands
// on, and which item rules made it read otherwise than it looks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quibex {

struct ItemFacts {
  std::size_t line = 0;        // the line on which the item starts, counted from 1
  bool unterminated = false;   // quoted, and the file ends before a closing mark
  bool blanksSkipped = false;  // blanks in front of it were skipped
  bool blanksTrimmed = false;  // blanks at its end were dropped
  bool textDropped = false;    // text between its closing mark and what closes it was dropped
  // Byte offsets in the file, for a program that edits the list in place: where the bytes behind
  // what closed the item before begin (the blanks and line ends in front of this item included),
  // where the item's text begins, where what closes it stands (a comma, a line end, or the end
  // of the file) and where that ends.
  std::size_t from = 0;
  std::size_t textAt = 0;
  std::size_t closingAt = 0;
  std::size_t to = 0;
};

class ItemObserver {
 public:
  virtual ~ItemObserver() = default;

  // An item has been read; text is its value as the reader hands it over.
  virtual void itemRead(const ItemFacts& facts, const std::u16string& text) = 0;

  // A line ended with a lone CR or a lone LF (lineEnd) instead of CR LF.
  virtual void bareLineEnd(std::size_t line, char lineEnd) = 0;
};

// The bytes that the reader consumes from the end of one item to the end of the next, kept for
// an observer, and the count of lines before them. The reader says where it stands in its block
// at each step of reading an item; the stretch keeps the bytes it passes, block by block, and
// works out from them what the item rules did around the item.
class ObservedStretch {
 public:
  explicit ObservedStretch(ItemObserver& observer) : observer_(observer) {}

  // A new list: nothing kept yet, and line 1.
  void restart();

  // The reader leaves its block at end for a new one that starts at begin.
  void newBlock(const char* end, const char* begin) {
    bytes_.append(from_, end);
    from_ = begin;
  }

  // The item's text starts at `at`, behind the blanks and line ends in front of it, and ends at
  // `at`: behind its closing mark, or where the byte that stops it stands.
  void itemStarts(const char* at) { textBegin_ = offsetOf(at); }
  void textEnds(const char* at) { textEnd_ = offsetOf(at); }

  // The item and what closed it, a comma if endedByComma, have been consumed up to `at`.
  // Completes facts with what the stretch shows (the line, the blanks in front, text dropped
  // after a closing mark), reports the item and starts the next stretch.
  void itemRead(const char* at, ItemFacts facts, bool endedByComma, const std::u16string& text);

 private:
  std::size_t offsetOf(const char* at) const {
    return bytes_.size() + static_cast<std::size_t>(at - from_);
  }
  // Counts the line ends in bytes_ from `from` to `to`, reporting those that are not CR LF.
  void countLines(std::size_t from, std::size_t to);

  ItemObserver& observer_;
  std::string bytes_;
  // Where the bytes of the reader's block that the stretch has not yet kept begin.
  const char* from_ = nullptr;
  std::size_t textBegin_ = 0;
  std::size_t textEnd_ = 0;
  std::size_t line_ = 1;
  // The bytes of the file in front of the stretch.
  std::size_t behind_ = 0;
};

}  // namespace quibex
