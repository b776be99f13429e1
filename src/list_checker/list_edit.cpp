// Setting a version or removing an application in the list's own bytes, item by item as quibex's
// reader found them.
#include "list_checker/list_edit.h"

#include <algorithm>
#include <utility>

#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "text_util/visible_controls.h"
#include "version_list/list_reader.h"

namespace quibex {

namespace {

// The warnings after which the record that quibex takes for an application may be another than
// the one the file shows: the pairing of items shifted, the first identifier spoilt, or the
// whole list in another encoding than the one it is read in. Editing such a list would put the
// version where the publisher does not see it, or keep a trap that hides it; the list has to be
// mended first.
bool misleadsTheReading(WarningKind kind) {
  switch (kind) {
    case WarningKind::OddItemCount:
    case WarningKind::UnterminatedQuote:
    case WarningKind::MissingVersion:
    case WarningKind::InvalidBytes:
    case WarningKind::Utf8ByteOrderMark:
    case WarningKind::Utf16ByteOrderMark:
    case WarningKind::Utf16WithoutMark:
    case WarningKind::Utf8InAnotherCodePage:
    case WarningKind::Cp932ReadAsUtf8:
      return true;
    default:
      return false;
  }
}

std::optional<std::u16string> refusalOfText(const std::u16string& what, const std::u16string& text,
                                            const CodePage& codePage) {
  const std::u16string named = u"the " + what + u" " + bracketed(text);
  if (text.find(u'"') != std::u16string::npos) {
    return named + u" holds a quotation mark, which no item of the list can hold";
  }
  if (std::any_of(text.begin(), text.end(), isControlCharacter)) {
    return named + u" holds a control character, which would break the list's lines";
  }
  // A character that the code page cannot hold comes back as another one (a '?', or a look-alike
  // that the system picked).
  if (codePage.decode(codePage.encode(text)) != text) {
    return named + u" holds a character that " + codePage.name + u" cannot hold";
  }
  return std::nullopt;
}

// The item as the reader takes it back: quoted when it holds a comma or has blanks at either
// end, which an unquoted item would lose.
std::string itemBytes(const std::u16string& text, const CodePage& codePage) {
  const std::string bytes = codePage.encode(text);
  const bool quoted = text.find(u',') != std::u16string::npos ||
                      (!text.empty() && (text.front() == u' ' || text.back() == u' '));
  return quoted ? "\"" + bytes + "\"" : bytes;
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The line on which the byte at offset stands, counted as the reader counts lines: CR LF, a lone
// CR and a lone LF each end one.
std::size_t lineAt(const std::string& bytes, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (bytes[i] == '\r' && i + 1 < offset && bytes[i + 1] == '\n') ++i;
    if (isLineEnd(bytes[i])) ++line;
  }
  return line;
}

// Where a record's bytes begin when it is taken out: at the start of its line, or behind what
// closed the item before it on its line.
std::size_t recordStart(const std::string& bytes, const ListRecord& record) {
  std::size_t start = record.identifier.facts.from;
  for (std::size_t i = start; i < record.identifier.facts.textAt; ++i) {
    if (isLineEnd(bytes[i])) start = i + 1;
  }
  return start;
}

struct Span {
  std::size_t begin;
  std::size_t end;
};

// The record's bytes with what closes it, so that the items around it pair as before: its comma
// when another record follows on its line, else its line end; a record that ends a line after
// another one on it takes the comma in front of it instead, and leaves the line end.
Span removedSpan(const std::string& bytes, const ListRecord& record) {
  const ItemFacts& version = record.version->facts;
  const std::size_t start = recordStart(bytes, record);
  const bool closedByComma = version.closingAt < bytes.size() && bytes[version.closingAt] == ',';
  if (!closedByComma && start > 0 && bytes[start - 1] == ',') {
    return {start - 1, version.closingAt};
  }
  return {start, version.to};
}

std::u16string linesText(const std::vector<std::size_t>& lines) {
  std::u16string text = lines.size() == 1 ? u"line " : u"lines ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) text += u", ";
    text += decimal(lines[i]);
  }
  return text;
}

EditedList refused(std::u16string reason) {
  EditedList edited;
  edited.refusal = std::move(reason);
  return edited;
}

EditedList setVersion(const std::string& bytes, const CheckedList& checked, const ListEdit& edit,
                      const CodePage& codePage) {
  EditedList edited;
  const std::string version = itemBytes(edit.version, codePage);
  const auto first =
      std::find_if(checked.list.records.begin(), checked.list.records.end(),
                   [&](const ListRecord& record) { return record.identifier.text == edit.appId; });
  if (first == checked.list.records.end()) {
    edited.bytes = bytes;
    // The new record needs a line of its own.
    if (!bytes.empty() && !isLineEnd(bytes.back())) edited.bytes += "\r\n";
    edited.lines = {lineAt(edited.bytes, edited.bytes.size())};
    edited.bytes += itemBytes(edit.appId, codePage) + "," + version + "\r\n";
    edited.done = bracketed(edit.appId) + u" added with " + bracketed(edit.version) +
                  u" on line " + decimal(edited.lines.front());
    return edited;
  }
  const ItemFacts& identifier = first->identifier.facts;
  // The version's item, with the blanks around it, runs from the identifier's comma to what
  // closes the version; the rest of the line stays.
  const std::size_t begin = identifier.closingAt + 1;
  const std::size_t end = first->version->facts.closingAt;
  edited.bytes = bytes.substr(0, begin) + version + bytes.substr(end);
  edited.lines = {identifier.line};
  edited.done = bracketed(edit.appId) + u" set to " + bracketed(edit.version) + u" on line " +
                decimal(identifier.line) + u" (was " + bracketed(first->version->text) + u")";
  return edited;
}

EditedList removeApplication(const std::string& bytes, const CheckedList& checked,
                             const ListEdit& edit) {
  EditedList edited;
  std::vector<Span> spans;
  for (const ListRecord& record : checked.list.records) {
    if (record.identifier.text != edit.appId) continue;
    const Span span = removedSpan(bytes, record);
    // Two records of the application side by side on one line share the comma between them.
    if (!spans.empty() && span.begin < spans.back().end) {
      spans.back().end = std::max(spans.back().end, span.end);
    } else {
      spans.push_back(span);
    }
    edited.lines.push_back(record.identifier.facts.line);
  }
  if (spans.empty()) {
    edited.bytes = bytes;
    edited.unchanged = true;
    edited.done = bracketed(edit.appId) + u" is not listed: nothing changed";
    return edited;
  }
  std::size_t kept = 0;
  for (const Span& span : spans) {
    edited.bytes += bytes.substr(kept, span.begin - kept);
    kept = span.end;
  }
  edited.bytes += bytes.substr(kept);
  edited.done = bracketed(edit.appId) + u" removed from " + linesText(edited.lines);
  return edited;
}

}  // namespace

std::optional<std::u16string> refusalOfTexts(const ListEdit& edit, const CodePage& codePage) {
  if (edit.appId.empty()) return u"the identifier is empty";
  if (auto refusal = refusalOfText(u"identifier", edit.appId, codePage)) return refusal;
  // Records that no application can reach may still be taken out.
  if (edit.kind == ListEdit::Kind::Remove) return std::nullopt;
  if (edit.appId.find(u' ') != std::u16string::npos) {
    return u"the identifier " + bracketed(edit.appId) +
           u" holds a blank: quibex takes App_ID as one word of its command line, so no "
           u"application would ever be offered this record";
  }
  if (auto refusal = refusalOfText(u"version", edit.version, codePage)) return refusal;
  if (edit.version.size() > ListReader::kLongestVersion) {
    return u"the version has " + decimal(edit.version.size()) +
           u" code units, more than the 1,024 that quibex takes (it would show the error box "
           u"with code 6)";
  }
  return std::nullopt;
}

EditedList editList(const std::string& bytes, const CheckedList& checked, const ListEdit& edit,
                    const CodePage& codePage) {
  if (checked.unreadable) return refused(u"cannot be read: " + failureText(*checked.list.failure));
  for (const ListWarning& warning : checked.warnings) {
    if (misleadsTheReading(warning.kind)) {
      return refused(u"line " + decimal(warning.line) + u": " + warning.text +
                     u"; the record that quibex takes may not be the one the file shows, so "
                     u"mend the list first");
    }
  }
  if (edit.kind == ListEdit::Kind::Remove) return removeApplication(bytes, checked, edit);
  return setVersion(bytes, checked, edit, codePage);
}

}  // namespace quibex
