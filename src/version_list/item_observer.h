// What the reader tells a program that checks lists about each item it reads: the line it stands
// on, and which item rules made it read otherwise than it looks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quibex {

enum class ItemEnd { Comma, LineEnd, EndOfFile };

struct ItemFacts {
  std::size_t line = 0;        // the line on which the item starts, counted from 1
  bool quoted = false;         // it starts with a quotation mark
  bool unterminated = false;   // quoted, and the file ends before a closing mark
  bool blanksSkipped = false;  // blanks in front of it were skipped
  bool blanksTrimmed = false;  // blanks at its end were dropped
  bool textDropped = false;    // text between its closing mark and what closes it was dropped
  ItemEnd end = ItemEnd::EndOfFile;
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
// an observer, and the count of lines before them. The reader hands the bytes over as it leaves
// them behind, block by block, and says where in them the item's own text began and ended.
class ObservedStretch {
 public:
  explicit ObservedStretch(ItemObserver& observer) : observer_(observer) {}

  void restart();
  void take(std::string_view bytes) { bytes_.append(bytes); }
  std::size_t size() const { return bytes_.size(); }

  // Completes facts from the stretch (the line, the blanks in front, the end, text dropped after
  // a closing mark), reports the item and starts the next stretch. The item's text runs from
  // textBegin to textEnd; what follows up to the end of the stretch closed it, a comma if
  // endedByComma.
  void itemRead(ItemFacts facts, std::size_t textBegin, std::size_t textEnd, bool endedByComma,
                const std::u16string& text);

 private:
  // Counts the line ends in bytes_ from `from` to `to`, reporting those that are not CR LF.
  void countLines(std::size_t from, std::size_t to);

  ItemObserver& observer_;
  std::string bytes_;
  std::size_t line_ = 1;
};

}  // namespace quibex
