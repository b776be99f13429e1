// A plain model of the list's item rules, for the list fuzz target: it reads the whole list at
// once, by index, where the program's reader works block by block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quibex::fuzz {

struct ModelItem {
  std::string bytes;
  bool quoted = false;
};

// Every item of the list in file order, identifiers at even and versions at odd indexes, and
// whether the data ran out inside a pair (a read that found no item, which the program reports
// as 62); then the last identifier has no version.
struct ModelList {
  std::vector<ModelItem> items;
  bool endedInsidePair = false;
};

class ListModel {
 public:
  explicit ListModel(std::string_view data) : data_(data) {}

  ModelList readAll() {
    ModelList list;
    while (!atEnd()) {
      for (int half = 0; half < 2; ++half) {
        ModelItem item;
        if (!readItem(item)) {
          list.endedInsidePair = true;
          return list;
        }
        list.items.push_back(item);
      }
    }
    return list;
  }

 private:
  static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

  // Blanks are skipped before an item; line ends too, except right after a comma, where a line
  // end closes an empty item.
  void skipBlanks() {
    while (at_ < data_.size() && (data_[at_] == ' ' || (!afterComma_ && isLineEnd(data_[at_])))) {
      ++at_;
    }
  }

  bool atEnd() {
    skipBlanks();
    return at_ == data_.size();
  }

  bool readItem(ModelItem& item) {
    skipBlanks();
    if (at_ == data_.size()) return false;
    if (data_[at_] == '"') {
      const std::size_t close = data_.find('"', at_ + 1);
      const std::size_t stop = close == std::string_view::npos ? data_.size() : close;
      item.bytes = std::string(data_.substr(at_ + 1, stop - at_ - 1));
      item.quoted = true;
      at_ = close == std::string_view::npos ? data_.size() : close + 1;
    } else {
      const std::size_t stop = std::min(data_.find_first_of(",\r\n", at_), data_.size());
      item.bytes = std::string(data_.substr(at_, stop - at_));
      while (!item.bytes.empty() && item.bytes.back() == ' ') item.bytes.pop_back();
      at_ = stop;
    }
    // Whatever stands before the next comma or line end is dropped; that comma or line end
    // (CR LF, CR or LF) goes with the item.
    const std::size_t end = data_.find_first_of(",\r\n", at_);
    afterComma_ = false;
    if (end == std::string_view::npos) {
      at_ = data_.size();
      return true;
    }
    afterComma_ = data_[end] == ',';
    at_ = end + 1;
    if (data_[end] == '\r' && at_ < data_.size() && data_[at_] == '\n') ++at_;
    return true;
  }

  std::string_view data_;
  std::size_t at_ = 0;
  bool afterComma_ = false;
};

}  // namespace quibex::fuzz
