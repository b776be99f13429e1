// Reading the list as quibex does, telling the publisher what it found, and running quibex's own
// check on it in a dry run.
#include "list_checker/list_check.h"

#include "list_checker/list_records.h"
#include "list_checker/list_warnings.h"
#include "list_checker/visible_text.h"
#include "version_list/report_listed_version.h"

namespace quibex {

namespace {

std::u16string decimal(std::size_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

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
void tellVerdict(DryRunPlatform& dryRun, const std::u16string& appId, const std::u16string& appVer,
                 const std::function<void(const std::u16string&)>& writeLine) {
  ReportListedVersion(dryRun, appId, appVer);
  const std::u16string who = u"quibex " + visibleText(appId) + u" " + visibleText(appVer) + u": ";
  if (dryRun.boxes().empty()) writeLine(who + u"no box");
  for (const RecordedBox& box : dryRun.boxes()) {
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
  writeLine(who + (dryRun.deleted() ? u"the list is deleted" : u"the list is left in place"));
}

}  // namespace

CheckOutcome CheckList(Platform& system, const CheckerArguments& arguments,
                       const CodePage& codePage,
                       const std::function<void(const std::u16string&)>& writeLine) {
  DryRunPlatform dryRun(system, arguments.file, codePage.decode);
  const ListRecords list = readListRecords(dryRun);
  const std::vector<ListWarning> warnings = findListWarnings(list, codePage.name);

  const std::u16string file = visibleText(arguments.file);
  writeLine(file + u", read in " + codePage.name + u":");
  for (const ListRecord& record : list.records) writeLine(recordLine(record));
  for (const ListWarning& warning : warnings) {
    writeLine(file + u":" + decimal(warning.line) + u": warning: " + warning.text);
  }
  const bool unreadable = list.failure && !onlyTheLastVersionIsMissing(list);
  if (unreadable) {
    writeLine(file + u": cannot be read: " + ascii(list.failure->what()));
  }
  const std::size_t records = list.records.size();
  writeLine(decimal(records) + (records == 1 ? u" record, " : u" records, ") +
            decimal(warnings.size()) + (warnings.size() == 1 ? u" warning" : u" warnings"));

  if (arguments.appId && arguments.appVer) {
    tellVerdict(dryRun, *arguments.appId, *arguments.appVer, writeLine);
  }
  if (unreadable) return CheckOutcome::Unreadable;
  return warnings.empty() ? CheckOutcome::Clean : CheckOutcome::Warnings;
}

}  // namespace quibex
