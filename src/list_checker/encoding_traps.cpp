// Naming the encoding a list was saved in when quibex reads it in another.
#include "list_checker/encoding_traps.h"

#include <array>
#include <optional>

#include "list_checker/dry_run_platform.h"
#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"

namespace quibex {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kUtf8MarkSize = 3;

// A code page is known by what it makes of a character: 表 in UTF-8 and in code page 932.
bool readsAsUtf8(const CodePage& codePage) { return codePage.decode("\xE8\xA1\xA8") == u"\u8868"; }

ListRecords readAs(const ListSource& source, const CodePage& codePage) {
  DryRunPlatform dryRun(source, codePage.decode);
  return readListRecords(dryRun);
}

// How a spreadsheet saves a list in the code page it is read in, where that is no UTF-8.
std::u16string spreadsheetHint(const CodePages& codePages, const std::u16string& otherwise) {
  if (readsAsUtf8(codePages.chosen)) return u"";
  return u" (from a spreadsheet: \"CSV (comma delimited)\", not \"" + otherwise + u"\")";
}

// The first identifier that reads otherwise in the two readings of the same bytes, or else the
// first version that does. Both readings cut the bytes into the same items: the commas, quotation
// marks, blanks and line ends are ASCII, and in both encodings no byte of another character is.
std::u16string misreadItems(const ListRecords& meant, const ListRecords& asRead) {
  const std::size_t records = std::min(meant.records.size(), asRead.records.size());
  std::optional<std::size_t> first;
  std::size_t others = 0;
  for (std::size_t i = 0; i < records; ++i) {
    if (meant.records[i].identifier.text == asRead.records[i].identifier.text) continue;
    if (first) {
      ++others;
    } else {
      first = i;
    }
  }
  if (first) {
    const ListRecord& record = asRead.records[*first];
    std::u16string text = bracketed(meant.records[*first].identifier.text) + u" on line " +
                          decimal(record.identifier.facts.line) + u" reads as " +
                          bracketed(record.identifier.text) + u" and matches no App_ID";
    if (others == 1) text += u", nor does 1 more identifier";
    if (others > 1) text += u", nor do " + decimal(others) + u" more identifiers";
    return text + u": their users see no box";
  }
  for (std::size_t i = 0; i < records; ++i) {
    const ListRecord& record = asRead.records[i];
    const std::optional<ListItem>& version = meant.records[i].version;
    if (!version || !record.version || version->text == record.version->text) continue;
    return u"the version " + bracketed(version->text) + u" of " +
           bracketed(record.identifier.text) + u" on line " + decimal(record.version->facts.line) +
           u" reads as " + bracketed(record.version->text) +
           u", and the new-version box shows it so";
  }
  return u"its characters beyond ASCII read otherwise";
}

ListWarning utf8MarkWarning(const ListSource& source, const CodePages& codePages,
                            const ListRecords& asRead, InvalidBytesExplained& explained) {
  std::u16string text =
      u"the list starts with a UTF-8 byte-order mark (EF BB BF), which quibex"
      u" reads as part of the first identifier";
  if (!asRead.records.empty()) {
    const ListRecords withoutMark =
        readAs(withoutFirstBytes(source, kUtf8MarkSize), codePages.chosen);
    const ListItem& first = asRead.records.front().identifier;
    text += u": " + bracketed(first.text) + u" on line " + decimal(first.facts.line) +
            u" matches no App_ID";
    if (!withoutMark.records.empty()) {
      const std::u16string& meant = withoutMark.records.front().identifier.text;
      if (meant.find(u'\uFFFD') == std::u16string::npos) {
        explained = InvalidBytesExplained::InFirstIdentifier;
      }
      const ListRecord* winner = nullptr;
      for (std::size_t i = 1; i < asRead.records.size() && !winner; ++i) {
        if (asRead.records[i].identifier.text == meant) winner = &asRead.records[i];
      }
      if (winner) {
        text += u", so for " + bracketed(meant) + u" quibex takes the record on line " +
                decimal(winner->identifier.facts.line) + u" instead";
        if (winner->version) text += u", with " + bracketed(winner->version->text);
      } else {
        text += u", so the users of " + bracketed(meant) + u" see no box";
      }
    }
  }
  if (readsAsUtf8(codePages.chosen))
    return {1, WarningKind::Utf8ByteOrderMark, text + u"; save the list as UTF-8 without a mark"};
  return {1, WarningKind::Utf8ByteOrderMark,
          text + u"; save the list in " + codePages.chosen.name +
              spreadsheetHint(codePages, u"CSV UTF-8")};
}

ListWarning utf16Warning(const EncodingEvidence& evidence, const CodePages& codePages,
                         const ListRecords& asRead) {
  const ByteOrderMark mark = evidence.byteOrderMark();
  const bool marked = mark != ByteOrderMark::None;
  const bool littleEndian = marked ? mark == ByteOrderMark::Utf16LittleEndian
                                   : evidence.utf16WithoutMark() == Utf16Order::LittleEndian;
  std::u16string text = u"the list is saved in UTF-16 ";
  text += littleEndian ? u"LE" : u"BE";
  if (marked) {
    text += littleEndian ? u" (it starts with the byte-order mark FF FE)"
                         : u" (it starts with the byte-order mark FE FF)";
  } else {
    text += u" without a byte-order mark (every other byte is a NUL)";
  }
  text += u": quibex reads it byte by byte in " + codePages.chosen.name +
          u", so each identifier comes out with NULs or other characters between its letters";
  if (!asRead.records.empty()) {
    const ListItem& first = asRead.records.front().identifier;
    text += u", such as " + bracketed(first.text) + u" on line " + decimal(first.facts.line);
  }
  text += u", and none matches an App_ID: no user is told of a new version; save the list in " +
          codePages.chosen.name + spreadsheetHint(codePages, u"Unicode Text");
  return {1, marked ? WarningKind::Utf16ByteOrderMark : WarningKind::Utf16WithoutMark, text};
}

}  // namespace

EncodingEvidence gatherEncodingEvidence(const ListSource& source) {
  EncodingEvidence evidence;
  try {
    const std::unique_ptr<InputFile> file = source.open();
    std::array<char, kBlockSize> block;
    for (;;) {
      const std::size_t got = file->read(block);
      if (got == 0) break;
      evidence.take(std::string_view(block.data(), got));
    }
    file->close();
  } catch (const PlatformFailure&) {
    // The check's own reading reports the failure.
  }
  evidence.finish();
  return evidence;
}

EncodingTraps findEncodingTraps(const EncodingEvidence& evidence, const ListSource& source,
                                const CodePages& codePages, const ListRecords& asRead) {
  EncodingTraps traps;
  const ByteOrderMark mark = evidence.byteOrderMark();
  // In UTF-16 every character is read apart, so every byte that is not valid comes of it.
  if (mark == ByteOrderMark::Utf16LittleEndian || mark == ByteOrderMark::Utf16BigEndian ||
      evidence.utf16WithoutMark() != Utf16Order::None) {
    traps.warnings.push_back(utf16Warning(evidence, codePages, asRead));
    traps.explained = InvalidBytesExplained::Everywhere;
    return traps;
  }
  if (mark == ByteOrderMark::Utf8) {
    traps.warnings.push_back(utf8MarkWarning(source, codePages, asRead, traps.explained));
  }
  if (!evidence.beyondAscii()) return traps;

  const bool readAsUtf8 = readsAsUtf8(codePages.chosen);
  // Text in code page 932 is well-formed UTF-8 only by chance, and then only in two-byte
  // sequences of half-width katakana: a list that is well-formed in both counts as UTF-8 only
  // when it has a character of three bytes or more, as Japanese text in UTF-8 does.
  if (!readAsUtf8 && evidence.wellFormedUtf8() &&
      (!evidence.wellFormedCp932() || evidence.utf8BeyondTwoBytes())) {
    const ListRecords meant = readAs(source, codePages.utf8);
    traps.warnings.push_back({1, WarningKind::Utf8InAnotherCodePage,
                              u"the list is saved in UTF-8, but quibex reads it in " +
                                  codePages.chosen.name + u": " + misreadItems(meant, asRead) +
                                  u"; save the list in " + codePages.chosen.name +
                                  spreadsheetHint(codePages, u"CSV UTF-8")});
    traps.explained = InvalidBytesExplained::Everywhere;
  } else if (readAsUtf8 && !evidence.wellFormedUtf8() && evidence.wellFormedCp932() &&
             mark == ByteOrderMark::None) {
    const ListRecords meant = readAs(source, codePages.cp932);
    traps.warnings.push_back(
        {1, WarningKind::Cp932ReadAsUtf8,
         u"the list is saved in code page 932 (Shift-JIS), but is read here as UTF-8: " +
             misreadItems(meant, asRead) +
             u"; a Japanese Windows reads the list in code page 932: check it as quibex reads it"
             u" there with " +
             codePages.cp932Option});
    traps.explained = InvalidBytesExplained::Everywhere;
  }
  return traps;
}

}  // namespace quibex
