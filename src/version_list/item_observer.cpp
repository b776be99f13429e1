// Turning the bytes behind an item into what an observer is told about it.
#include "version_list/item_observer.h"

namespace quibex {

void ObservedStretch::restart() {
  bytes_.clear();
  from_ = nullptr;
  line_ = 1;
  behind_ = 0;
}

void ObservedStretch::itemRead(const char* at, ItemFacts facts, bool endedByComma,
                               const std::u16string& text) {
  bytes_.append(from_, at);
  from_ = at;

  // Only blanks and line ends stand in front of an item, so a blank right before it is one that
  // was skipped on its own line.
  countLines(0, textBegin_);
  facts.line = line_;
  facts.blanksSkipped = textBegin_ != 0 && bytes_[textBegin_ - 1] == ' ';

  // What closed the item is the last of the stretch: a comma, a line end, or nothing at the end
  // of the file. Anything between the item's text and that was dropped.
  std::size_t closing = 0;
  if (endedByComma) {
    closing = 1;
  } else if (bytes_.ends_with("\r\n")) {
    closing = 2;
  } else if (bytes_.ends_with('\r') || bytes_.ends_with('\n')) {
    closing = 1;
  }
  facts.textDropped = bytes_.size() - closing > textEnd_;
  facts.from = behind_;
  facts.textAt = behind_ + textBegin_;
  facts.closingAt = behind_ + bytes_.size() - closing;
  facts.to = behind_ + bytes_.size();

  observer_.itemRead(facts, text);
  countLines(textBegin_, bytes_.size());
  behind_ += bytes_.size();
  bytes_.clear();
}

void ObservedStretch::countLines(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    const char c = bytes_[i];
    if (c == '\r' && i + 1 < to && bytes_[i + 1] == '\n') {
      ++i;
    } else if (c == '\r' || c == '\n') {
      observer_.bareLineEnd(line_, c);
    } else {
      continue;
    }
    ++line_;
  }
}

}  // namespace quibex
