// Turning the bytes behind an item into what an observer is told about it.
#include "version_list/item_observer.h"

namespace quibex {

void ObservedStretch::restart() {
  bytes_.clear();
  line_ = 1;
}

void ObservedStretch::itemRead(ItemFacts facts, std::size_t textBegin, std::size_t textEnd,
                               bool endedByComma, const std::u16string& text) {
  // Only blanks and line ends stand in front of an item, so a blank right before it is one that
  // was skipped on its own line.
  countLines(0, textBegin);
  facts.line = line_;
  facts.blanksSkipped = textBegin != 0 && bytes_[textBegin - 1] == ' ';

  std::size_t closing = 0;
  if (endedByComma) {
    facts.end = ItemEnd::Comma;
    closing = 1;
  } else if (bytes_.ends_with("\r\n")) {
    facts.end = ItemEnd::LineEnd;
    closing = 2;
  } else if (bytes_.ends_with('\r') || bytes_.ends_with('\n')) {
    facts.end = ItemEnd::LineEnd;
    closing = 1;
  } else {
    facts.end = ItemEnd::EndOfFile;
  }
  facts.textDropped = bytes_.size() - closing > textEnd;

  observer_.itemRead(facts, text);
  countLines(textBegin, bytes_.size());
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
