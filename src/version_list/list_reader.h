// Reading the version list item by item.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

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
  explicit ListReader(Platform& platform);

  // Opens the list for reading from its beginning. Raises the platform's open failures.
  void open(const std::u16string& name);

  // True when no item is left to read.
  bool atEnd();

  // Reads the next two items. Raises 62 when the data ends before an item starts.
  void readPair(std::u16string& identifier, std::u16string& version);

  // Closes the list.
  void close();

 private:
  std::u16string readItem();
  // Appends the bytes up to (not including) the first byte that stops the item; false when the
  // end of the file is reached first.
  bool collectUntil(bool quoted);
  void skipBlanks(bool alsoLineEnds);
  void consumeItemEnd();
  bool dataLeft();
  bool fillBuffer();

  Platform& platform_;
  std::unique_ptr<InputFile> file_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool endOfFile_ = false;
  // Whether the item before ended with a comma: then a line end right away closes an empty
  // item, where otherwise it is an empty line and skipped.
  bool afterComma_ = false;
  std::string item_;
};

}  // namespace quibex
