// Reading the list as quibex does, telling the publisher what it found, and running quibex's own
// check on it in a dry run.
#include "list_checker/list_check.h"

#include "list_checker/encoding_traps.h"
#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "version_list/report_listed_version.h"

namespace quibex {

namespace {

std::u16string recordLine(const ListRecord& record) {
  std::u16string line =
      u"line " + decimal(record.identifier.facts.line) + u": " + bracketed(record.identifier.text);
  if (!record.version) return line + u" (no version)";
  line += u" " + bracketed(record.version->text);
  if (record.version->facts.line != record.identifier.facts.line) {
    line += u" (version on line " + decimal(record.version->facts.line) + u")";
  }
  return line;
}

// The one failure that a list read to its end may have: 62 after a last identifier without a
// version, which a warning already tells.
bool onlyTheLastVersionIsMissing(const ListRecords& list) {
  return list.failure->number() == static_cast<int>(FailureNumber::InputPastEndOfFile) &&
         !list.records.empty() && !list.records.back().version;
}

// ReportListedVersion itself, against the dry-run platform: whatever quibex shows, this shows.
Verdict dryRun(const ListSource& source, const CodePage& codePage, const Application& application) {
  DryRunPlatform platform(source, codePage.decode);
  ReportListedVersion(platform, application.appId, application.appVer);
  return {application.appId, application.appVer, platform.boxes(), platform.deleted()};
}

void writeVerdict(const Verdict& verdict, const LineWriter& writeLine) {
  const std::u16string who =
      u"quibex " + visibleText(verdict.appId) + u" " + visibleText(verdict.appVer) + u": ";
  if (verdict.boxes.empty()) writeLine(who + u"no box");
  for (const RecordedBox& box : verdict.boxes) {
    const std::u16string icon = box.style == BoxStyle::Critical ? u"critical" : u"information";
    writeLine(who + u"box \"" + visibleText(box.title) + u"\", " + icon + u" icon:");
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = box.text.find(u"\r\n", start);
      writeLine(u"  " + visibleText(box.text.substr(start, end - start)));
      if (end == std::u16string::npos) break;
      start = end + 2;
    }
  }
  writeLine(who + (verdict.deleted ? u"the list is deleted" : u"the list is left in place"));
}

}  // namespace

CheckOutcome CheckedList::outcome() const {
  if (unreadable) return CheckOutcome::Unreadable;
  return warnings.empty() ? CheckOutcome::Clean : CheckOutcome::Warnings;
}

CheckedList checkList(const ListSource& source, const CodePages& codePages,
                      const std::optional<Application>& application) {
  CheckedList checked;
  checked.name = source.name;
  checked.codePage = codePages.chosen.name;
  DryRunPlatform platform(source, codePages.chosen.decode);
  checked.list = readListRecords(platform);
  EncodingTraps traps =
      findEncodingTraps(gatherEncodingEvidence(source), source, codePages, checked.list);
  checked.warnings = findListWarnings(checked.list, codePages.chosen.name,
                                      std::move(traps.warnings), traps.explained);
  checked.unreadable = checked.list.failure && !onlyTheLastVersionIsMissing(checked.list);
  if (application) checked.verdict = dryRun(source, codePages.chosen, *application);
  return checked;
}

std::u16string failureText(const PlatformFailure& failure) { return ascii(failure.what()); }

void writeWarnings(const CheckedList& checked, const LineWriter& writeLine) {
  const std::u16string name = visibleText(checked.name);
  for (const ListWarning& warning : checked.warnings) {
    writeLine(name + u":" + decimal(warning.line) + u": warning: " + warning.text);
  }
}

void writeSummary(const CheckedList& checked, const LineWriter& writeLine) {
  const std::u16string name = visibleText(checked.name);
  const std::size_t records = checked.list.records.size();
  const std::size_t warnings = checked.warnings.size();
  writeLine(name + u", read in " + checked.codePage + u": " + decimal(records) +
            (records == 1 ? u" record, " : u" records, ") + decimal(warnings) +
            (warnings == 1 ? u" warning" : u" warnings"));
  writeWarnings(checked, writeLine);
  if (checked.unreadable) {
    writeLine(name + u": cannot be read: " + failureText(*checked.list.failure));
  }
}

void writeCheckReport(const CheckedList& checked, const LineWriter& writeLine) {
  const std::u16string name = visibleText(checked.name);
  writeLine(name + u", read in " + checked.codePage + u":");
  for (const ListRecord& record : checked.list.records) writeLine(recordLine(record));
  writeWarnings(checked, writeLine);
  if (checked.unreadable) {
    writeLine(name + u": cannot be read: " + failureText(*checked.list.failure));
  }
  const std::size_t records = checked.list.records.size();
  const std::size_t warnings = checked.warnings.size();
  writeLine(decimal(records) + (records == 1 ? u" record, " : u" records, ") + decimal(warnings) +
            (warnings == 1 ? u" warning" : u" warnings"));
  if (checked.verdict) writeVerdict(*checked.verdict, writeLine);
}

}  // namespace quibex
