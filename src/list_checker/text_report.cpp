// Writing the report in text: the records, warnings and verdict of a list, the changes between
// two lists, a fetch that failed and a list's signature.
#include "list_checker/text_report.h"

#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex {

namespace {

std::u16string recordLine(const ListRecord& record) {
  std::u16string line =
      u"line " + decimal(record.identifier.facts.line) + u": " + bracketed(record.identifier.text);
  // A record without a version shows only its identifier.
  if (!record.version) return line + u" (no version)";
  line += u" " + bracketed(record.version->text);
  if (record.version->facts.line != record.identifier.facts.line) {
    line += u" (version on line " + decimal(record.version->facts.line) + u")";
  }
  return line;
}

// Each line starts with the application's id and version. Each box's title and icon go on one
// line, then its text, then whether the list is deleted.
void writeVerdict(const Verdict& verdict, const LineWriter& writeLine) {
  const std::u16string who =
      u"quibex " + visibleText(verdict.appId) + u" " + visibleText(verdict.appVer) + u": ";
  // With no boxes, one "no box" line is written before the deletion line.
  if (verdict.boxes.empty()) writeLine(who + u"no box");
  for (const RecordedBox& box : verdict.boxes) {
    const std::u16string icon = box.style == BoxStyle::Critical ? u"critical" : u"information";
    writeLine(who + u"box \"" + visibleText(box.title) + u"\", " + icon + u" icon:");
    std::size_t start = 0;
    // The box text is split at each CR LF, and each part is written indented by two spaces.
    // Example: "A\r\nB" gives "  A" and "  B". When no CR LF is left, end is npos and substr takes
    // the rest, so a text without one, or an empty text, still gives one line.
    for (;;) {
      const std::size_t end = box.text.find(u"\r\n", start);
      writeLine(u"  " + visibleText(box.text.substr(start, end - start)));
      if (end == std::u16string::npos) break;
      start = end + 2;
    }
  }
  writeLine(who + (verdict.deleted ? u"the list is deleted" : u"the list is left in place"));
}

// The counts use the singular for exactly 1, for example "1 record, 3 warnings".
std::u16string countsText(const CheckedList& checked) {
  const std::size_t records = checked.list.records.size();
  const std::size_t warnings = checked.warnings.size();
  return decimal(records) + (records == 1 ? u" record, " : u" records, ") + decimal(warnings) +
         (warnings == 1 ? u" warning" : u" warnings");
}

// The warnings' lines, then what kept the list from being read.
void writeWarningsAndFailure(const CheckedList& checked, const LineWriter& writeLine) {
  const std::u16string name = visibleText(checked.name);
  for (const ListWarning& warning : checked.warnings) {
    writeLine(name + u":" + decimal(warning.line) + u": warning: " + warning.text);
  }
  // The failure is read only when the list is marked unreadable.
  if (checked.unreadable) {
    writeLine(name + u": cannot be read: " + failureText(*checked.list.failure));
  }
}

// The list in short: its name, code page and counts on one line, then its warnings and what kept
// it from being read.
void writeSummary(const CheckedList& checked, const LineWriter& writeLine) {
  writeLine(visibleText(checked.name) + u", read in " + checked.codePage + u": " +
            countsText(checked));
  writeWarningsAndFailure(checked, writeLine);
}

// Each kind of offer gets its own text. A version is bracketed, and an error box is named by its
// code.
std::u16string offerText(const Offer& offer) {
  switch (offer.kind) {
    case Offer::Kind::Version:
      return bracketed(offer.version);
    case Offer::Kind::EmptyVersion:
      return u"an empty version, no box";
    case Offer::Kind::NotListed:
      return u"not listed, no box";
    case Offer::Kind::ErrorBox:
      return u"the error box with code " + decimal(offer.errorCode);
  }
  // Reached only with a kind outside the switch.
  return u"";
}

// Each change starts with the bracketed identifier, then says what its users see before and after.
std::u16string changeText(const ListChange& change) {
  const std::u16string who = bracketed(change.identifier) + u": ";
  switch (change.kind) {
    case ChangeKind::NewVersion:
      return who + u"a new version offered, from " + offerText(change.before) + u" to " +
             offerText(change.after);
    case ChangeKind::NoLongerListed:
      return who + u"no longer listed (was " + offerText(change.before) +
             u"): its users see no box";
    case ChangeKind::NewlyListed:
      return who + u"newly listed, with " + offerText(change.after);
    case ChangeKind::Unchanged:
      return who + u"unchanged, " + offerText(change.after);
    case ChangeKind::VersionEmptied:
      return who + u"the version emptied (was " + offerText(change.before) + u"): no box any more";
    case ChangeKind::ErrorBox:
      return who + u"its users see " + offerText(change.after) + u" (was " +
             offerText(change.before) + u")";
  }
  return who;
}

// Three cases are told apart. When no key checked the signature, the text says why. When a fault
// was found, it names the fault. Otherwise the signature holds, and the text names the signer, the
// last good day and where the keys came from.
std::u16string signatureText(const SignatureReport& report) {
  const downloader::SignatureVerdict& verdict = report.verdict;
  if (!report.checked) {
    std::u16string line =
        u"the signature is not checked: this quibex-list has no key built in, and --public-key "
        u"named none; ";
    // An empty present means it could not be told. absence is UTF-8 and is decoded before being
    // shown.
    if (!report.present) return line + u"whether a signature file is there cannot be told (" +
                                visibleText(decodeUtf8(report.absence)) + u")";
    if (*report.present) return line + u"a signature file is there";
    return line + u"no signature file is there (" + visibleText(decodeUtf8(report.absence)) +
           u")";
  }
  // The fault's name is followed by the verdict's detail.
  if (verdict.fault) {
    return u"signature: " + ascii(downloader::signatureFaultName(*verdict.fault)) + u": " +
           ascii(verdict.detail);
  }
  // Example: keyFiles {a.pem, b.pem} gives "the keys in a.pem, b.pem". The comma goes before every
  // file but the first, found by comparing addresses with the front. No files means the keys built
  // in.
  std::u16string key = report.keyFiles.size() > 1 ? u"the keys in " : u"the key in ";
  for (const std::u16string& file : report.keyFiles) {
    if (&file != &report.keyFiles.front()) key += u", ";
    key += visibleText(file);
  }
  if (report.keyFiles.empty()) key = u"the key built in";
  // A verdict without a fault is read as one that holds, so its held signature supplies the key
  // and the date.
  return u"the signature holds: signed by " + ascii(verdict.held->key) + u", good through " +
         ascii(downloader::formatDate(verdict.held->expires)) + u" (UTC), checked with " + key;
}

}  // namespace

// The report is written in a fixed order: the header, each record, the warnings and failure, the
// counts, and then the verdict, but only when an application was given.
void writeCheckReport(const CheckedList& checked, const LineWriter& writeLine) {
  writeLine(visibleText(checked.name) + u", read in " + checked.codePage + u":");
  for (const ListRecord& record : checked.list.records) writeLine(recordLine(record));
  writeWarningsAndFailure(checked, writeLine);
  writeLine(countsText(checked));
  if (checked.verdict) writeVerdict(*checked.verdict, writeLine);
}

void writeChangesReport(const CheckedList& before, const CheckedList& after,
                        const std::vector<ListChange>& changes, const LineWriter& writeLine) {
  writeSummary(before, writeLine);
  writeSummary(after, writeLine);
  // The changes are listed only when both lists could be read; otherwise only the two summaries
  // are shown.
  if (before.unreadable || after.unreadable) return;
  writeLine(u"once " + visibleText(after.name) + u" is published instead of " +
            visibleText(before.name) + u", the users of each application see:");
  for (const ListChange& change : changes) writeLine(changeText(change));
}

void writeFetchFailureReport(const std::u16string& url, const FetchFailureReport& failure,
                             const LineWriter& writeLine) {
  std::u16string line = visibleText(url) + u": cannot be fetched: failure " +
                        decimal(failure.number) + u" (" + ascii(failure.kind) + u", " +
                        ascii(failure.meaning) + u")";
  // A system code of 0 is left out.
  if (failure.systemCode != 0) line += u", system code " + decimal(failure.systemCode);
  // The detail is UTF-8 and may quote what a server sent, such as a host name outside ASCII.
  if (!failure.detail.empty()) line += u": " + visibleText(decodeUtf8(failure.detail));
  writeLine(line);
}

// The warning, when there is one, gets a second line with the same name.
void writeSignatureReport(const std::u16string& name, const SignatureReport& report,
                          const LineWriter& writeLine) {
  writeLine(visibleText(name) + u": " + signatureText(report));
  if (report.warning) writeLine(visibleText(name) + u": warning: " + *report.warning);
}

}  // namespace quibex
