// What the reader's reports and the records mean for a publisher.
#include "list_checker/list_warnings.h"

#include <algorithm>
#include <map>

#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "version_list/list_reader.h"

namespace quibex {

namespace {

// The code of the error box that quibex shows for a failure.
std::u16string boxCode(FailureNumber number) { return decimal(static_cast<int>(number)); }

// Warnings about one item alone. When invalidExplained is set, the U+FFFD warning is left out,
// because the caller has already explained the invalid bytes.
void warnAboutItem(const ListItem& item, const std::u16string& codePage, bool invalidExplained,
                   std::vector<ListWarning>& warnings) {
  const std::size_t line = item.facts.line;
  const std::u16string shown = bracketed(item.text);
  if (item.facts.blanksSkipped) {
    warnings.push_back(
        {line, WarningKind::BlanksSkipped, u"the blanks in front of " + shown + u" are skipped"});
  }
  if (item.facts.blanksTrimmed) {
    warnings.push_back(
        {line, WarningKind::BlanksDropped, u"the blanks at the end of " + shown + u" are dropped"});
  }
  if (item.facts.textDropped) {
    warnings.push_back({line, WarningKind::TextAfterClosingQuote,
                        u"the text after the closing quotation mark of " + shown + u" is dropped"});
  }
  if (item.facts.unterminated) {
    warnings.push_back({line, WarningKind::UnterminatedQuote,
                        u"the quotation mark in front of " + shown +
                            u" is never closed: the item runs to the end of the file"});
  }
  // U+FFFD is what the reading turned each invalid byte sequence into.
  if (!invalidExplained && item.text.find(u'\uFFFD') != std::u16string::npos) {
    warnings.push_back({line, WarningKind::InvalidBytes,
                        shown + u" holds bytes that are not valid in " + codePage +
                            u": each reads as U+FFFD and matches no App_ID or App_Ver"});
  }
}

// Items pair up two at a time whatever the lines: a line with an odd number of them moves every
// item after it into the other half of its pair.
void warnAboutPairing(const std::vector<const ListItem*>& items,
                      std::vector<ListWarning>& warnings) {
  // A std::map, so that the lines are visited in ascending order.
  std::map<std::size_t, std::size_t> itemsOnLine;
  for (const ListItem* item : items) ++itemsOnLine[item->facts.line];
  const std::size_t lastLine = items.empty() ? 0 : items.back()->facts.line;
  for (const auto& [line, count] : itemsOnLine) {
    if (count % 2 == 1 && line != lastLine) {
      warnings.push_back({line, WarningKind::OddItemCount,
                          decimal(count) + (count == 1 ? u" item" : u" items") +
                              u" on this line, an odd number: each item after it is paired"
                              u" with the one after it, across the line ends"});
    }
  }
}

void warnAboutLineEnds(const BareLineEnds& ends, WarningKind kind, const std::u16string& lineEnd,
                       std::vector<ListWarning>& warnings) {
  if (ends.count == 0) return;
  std::u16string text = u"this line ends with " + lineEnd + u" instead of CR LF";
  // The count includes the first line, so the others number count - 1. For example, a count of 3
  // gives "as do 2 more lines after it".
  if (ends.count == 2) text += u" (as does 1 more line after it)";
  if (ends.count > 2) text += u" (as do " + decimal(ends.count - 1) + u" more lines after it)";
  warnings.push_back({ends.firstLine, kind, text});
}

}  // namespace

const char* warningKindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::OddItemCount:
      return "odd-item-count";
    case WarningKind::TextAfterClosingQuote:
      return "text-after-closing-quote";
    case WarningKind::UnterminatedQuote:
      return "unterminated-quote";
    case WarningKind::RepeatedIdentifier:
      return "repeated-identifier";
    case WarningKind::MissingVersion:
      return "missing-version";
    case WarningKind::EmptyVersion:
      return "empty-version";
    case WarningKind::VersionTooLong:
      return "version-too-long";
    case WarningKind::BlanksSkipped:
      return "blanks-skipped";
    case WarningKind::BlanksDropped:
      return "blanks-dropped";
    case WarningKind::InvalidBytes:
      return "invalid-bytes";
    case WarningKind::LoneCr:
      return "lone-cr";
    case WarningKind::LoneLf:
      return "lone-lf";
    case WarningKind::Utf8ByteOrderMark:
      return "utf8-byte-order-mark";
    case WarningKind::Utf16ByteOrderMark:
      return "utf16-byte-order-mark";
    case WarningKind::Utf16WithoutMark:
      return "utf16-without-mark";
    case WarningKind::Utf8InAnotherCodePage:
      return "utf8-in-another-code-page";
    case WarningKind::Cp932ReadAsUtf8:
      return "cp932-read-as-utf8";
  }
  // Reached only by a value outside the named kinds.
  return "unknown";
}

std::vector<ListWarning> findListWarnings(const ListRecords& list, const std::u16string& codePage,
                                          std::vector<ListWarning> given,
                                          InvalidBytesExplained explained) {
  // The given warnings come first. After the stable sort they stay ahead of the warnings found
  // here for the same line.
  std::vector<ListWarning> warnings = std::move(given);
  std::vector<const ListItem*> items;
  // Maps each identifier to the line of its first record. emplace never overwrites, so a repeated
  // identifier finds the line of the first one.
  std::map<std::u16string, std::size_t> firstRecordLine;
  for (const ListRecord& record : list.records) {
    items.push_back(&record.identifier);
    if (record.version) items.push_back(&*record.version);

    const std::size_t line = record.identifier.facts.line;
    const std::u16string shown = bracketed(record.identifier.text);
    const auto [first, isFirst] = firstRecordLine.emplace(record.identifier.text, line);
    // Once a repetition is warned of, its version is not checked: quibex never reads that record.
    // The missing, empty and overlong checks therefore apply only to the first record of an
    // identifier.
    if (!isFirst) {
      warnings.push_back({line, WarningKind::RepeatedIdentifier,
                          shown + u" is listed again: quibex takes the record on line " +
                              decimal(first->second) + u" and never reads this one"});
    } else if (!record.version) {
      const std::u16string code = boxCode(FailureNumber::InputPastEndOfFile);
      const std::u16string name =
          ascii(failureName(static_cast<int>(FailureNumber::InputPastEndOfFile)));
      warnings.push_back(
          {line, WarningKind::MissingVersion,
           shown + u" has no version: the list ends where it is due, the read fails with " + code +
               u" (" + name + u"), and quibex shows the error box with code " + code +
               u" for every application not listed before it"});
    } else if (record.version->text.empty()) {
      // The empty and overlong warnings name the version's line, which is not the identifier's
      // line when a pair runs across a line end.
      warnings.push_back({record.version->facts.line, WarningKind::EmptyVersion,
                          u"the version of " + shown + u" is empty: quibex shows no box for it"});
    } else if (record.version->text.size() > ListReader::kLongestVersion) {
      warnings.push_back({record.version->facts.line, WarningKind::VersionTooLong,
                          u"the version of " + shown + u" is longer than " +
                              decimal(ListReader::kLongestVersion) +
                              u" characters: quibex shows the error box with code " +
                              boxCode(FailureNumber::Overflow) + u" for it"});
    }
  }
  for (const ListItem* item : items) {
    // With Everywhere, no item gets the invalid-bytes warning. With InFirstIdentifier, only the
    // first item does not, found by pointer: it is the identifier of the first record.
    const bool invalidExplained =
        explained == InvalidBytesExplained::Everywhere ||
        (explained == InvalidBytesExplained::InFirstIdentifier && item == items.front());
    warnAboutItem(*item, codePage, invalidExplained, warnings);
  }
  // Uses the items in reading order, versions included, so a missing final version counts as one
  // item fewer.
  warnAboutPairing(items, warnings);
  warnAboutLineEnds(list.loneCr, WarningKind::LoneCr, u"a CR alone", warnings);
  warnAboutLineEnds(list.loneLf, WarningKind::LoneLf, u"an LF alone", warnings);

  // Stable, so warnings on one line keep their insertion order: given, then record, item, pairing
  // and line-end warnings.
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const ListWarning& a, const ListWarning& b) { return a.line < b.line; });
  return warnings;
}

}  // namespace quibex
