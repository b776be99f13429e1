// What the reader's reports and the records mean for a publisher.
#include "list_checker/list_warnings.h"

#include <algorithm>
#include <map>

#include "list_checker/visible_text.h"
#include "version_list/list_reader.h"

namespace quibex {

namespace {

std::u16string decimal(std::size_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

void warnAboutItem(const ListItem& item, const std::u16string& codePage,
                   std::vector<ListWarning>& warnings) {
  const std::size_t line = item.facts.line;
  const std::u16string shown = bracketed(item.text);
  if (item.facts.blanksSkipped) {
    warnings.push_back({line, u"the blanks in front of " + shown + u" are skipped"});
  }
  if (item.facts.blanksTrimmed) {
    warnings.push_back({line, u"the blanks at the end of " + shown + u" are dropped"});
  }
  if (item.facts.textDropped) {
    warnings.push_back(
        {line, u"the text after the closing quotation mark of " + shown + u" is dropped"});
  }
  if (item.facts.unterminated) {
    warnings.push_back({line, u"the quotation mark in front of " + shown +
                                  u" is never closed: the item runs to the end of the file"});
  }
  if (item.text.find(u'\uFFFD') != std::u16string::npos) {
    warnings.push_back({line, shown + u" holds bytes that are not valid in " + codePage +
                                  u": each reads as U+FFFD and matches no App_ID or App_Ver"});
  }
}

// Items pair up two at a time whatever the lines: a line with an odd number of them moves every
// item after it into the other half of its pair.
void warnAboutPairing(const std::vector<const ListItem*>& items,
                      std::vector<ListWarning>& warnings) {
  std::map<std::size_t, std::size_t> itemsOnLine;
  for (const ListItem* item : items) ++itemsOnLine[item->facts.line];
  const std::size_t lastLine = items.empty() ? 0 : items.back()->facts.line;
  for (const auto& [line, count] : itemsOnLine) {
    if (count % 2 == 1 && line != lastLine) {
      warnings.push_back({line, decimal(count) + (count == 1 ? u" item" : u" items") +
                                    u" on this line, an odd number: each item after it is paired"
                                    u" with the one after it, across the line ends"});
    }
  }
}

void warnAboutLineEnds(const BareLineEnds& ends, const std::u16string& kind,
                       std::vector<ListWarning>& warnings) {
  if (ends.count == 0) return;
  std::u16string text = u"this line ends with " + kind + u" instead of CR LF";
  if (ends.count == 2) text += u" (as does 1 more line after it)";
  if (ends.count > 2) text += u" (as do " + decimal(ends.count - 1) + u" more lines after it)";
  warnings.push_back({ends.firstLine, text});
}

}  // namespace

std::vector<ListWarning> findListWarnings(const ListRecords& list,
                                          const std::u16string& codePage) {
  std::vector<ListWarning> warnings;
  std::vector<const ListItem*> items;
  std::map<std::u16string, std::size_t> firstRecordLine;
  for (const ListRecord& record : list.records) {
    items.push_back(&record.identifier);
    if (record.version) items.push_back(&*record.version);

    const std::size_t line = record.identifier.facts.line;
    const std::u16string shown = bracketed(record.identifier.text);
    const auto [first, isFirst] = firstRecordLine.emplace(record.identifier.text, line);
    if (!isFirst) {
      warnings.push_back({line, shown + u" is listed again: quibex takes the record on line " +
                                    decimal(first->second) + u" and never reads this one"});
    } else if (!record.version) {
      const std::string name = failureName(static_cast<int>(FailureNumber::InputPastEndOfFile));
      warnings.push_back({line, shown + u" has no version: the list ends where it is due, the"
                                        u" read fails with 62 (" +
                                    std::u16string(name.begin(), name.end()) +
                                    u"), and quibex shows the error box with code 62 for every"
                                    u" application not listed before it"});
    } else if (record.version->text.empty()) {
      warnings.push_back({record.version->facts.line,
                          u"the version of " + shown + u" is empty: quibex shows no box for it"});
    } else if (record.version->text.size() > ListReader::kLongestVersion) {
      warnings.push_back({record.version->facts.line,
                          u"the version of " + shown + u" is longer than " +
                              decimal(ListReader::kLongestVersion) +
                              u" characters: quibex shows the error box with code 6 for it"});
    }
  }
  for (const ListItem* item : items) warnAboutItem(*item, codePage, warnings);
  warnAboutPairing(items, warnings);
  warnAboutLineEnds(list.loneCr, u"a CR alone", warnings);
  warnAboutLineEnds(list.loneLf, u"an LF alone", warnings);

  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const ListWarning& a, const ListWarning& b) { return a.line < b.line; });
  return warnings;
}

}  // namespace quibex
