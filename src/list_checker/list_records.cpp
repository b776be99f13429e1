// Reading every record of the list with quibex's own reader, observed.
#include "list_checker/list_records.h"

#include "version_list/list_file_name.h"
#include "version_list/list_reader.h"

namespace quibex {

namespace {

class Collector : public ItemObserver {
 public:
  explicit Collector(ListRecords& list) : list_(list) {}

  void itemRead(const ItemFacts& facts, const std::u16string& text) override {
    items.push_back({facts, text});
  }

  void bareLineEnd(std::size_t line, char lineEnd) override {
    BareLineEnds& ends = lineEnd == '\r' ? list_.loneCr : list_.loneLf;
    // The first bare line end of a kind sets firstLine, and every one raises count, so the record
    // keeps where the first lone CR or lone LF stands and how many there were.
    if (ends.count++ == 0) ends.firstLine = line;
  }

  std::vector<ListItem> items;

 private:
  ListRecords& list_;
};

}  // namespace

ListRecords readListRecords(Platform& platform) {
  ListRecords list;
  Collector collector(list);
  ListReader reader(platform);
  reader.observe(collector);
  try {
    reader.open(kListFileName);
    std::u16string identifier;
    std::u16string version;
    while (!reader.atEnd()) {
      // Cleared before each pair, so that items holds only what this readPair reported: the
      // identifier at index 0 and the version at index 1.
      collector.items.clear();
      try {
        reader.readPair(identifier, version);
      } catch (const PlatformFailure&) {
        // The identifier was read when the version's read failed.
        if (collector.items.size() == 1) list.records.push_back({collector.items.front(), {}});
        throw;
      }
      list.records.push_back({collector.items.at(0), collector.items.at(1)});
    }
    reader.close();
  } catch (const PlatformFailure& failure) {
    // A failure at opening, at any pair or at closing ends the reading; the records read before it
    // stay in the result.
    list.failure = failure;
  }
  return list;
}

}  // namespace quibex
