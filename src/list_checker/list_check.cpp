// Reading the list as quibex does, finding what to warn its publisher of, and running quibex's
// own check on it in a dry run.
#include "list_checker/list_check.h"

#include "list_checker/encoding_traps.h"
#include "list_checker/visible_text.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"
#include "version_list/report_listed_version.h"

namespace quibex {

namespace {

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

}  // namespace

ExitStatus CheckedList::exitStatus() const {
  if (unreadable) return ExitStatus::Failed;
  return warnings.empty() ? ExitStatus::Clean : ExitStatus::Warnings;
}

CheckedList checkList(const ListSource& source, const CodePages& codePages,
                      const std::optional<Application>& application) {
  // The records, the encoding's evidence, the traps' other readings and the dry run each read the
  // list from its start; the file itself is opened once, for all of them.
  const ListSource list = readOnce(source);
  CheckedList checked;
  checked.name = list.name;
  checked.codePage = codePages.chosen.name;
  DryRunPlatform platform(list, codePages.chosen.decode);
  checked.list = readListRecords(platform);
  EncodingTraps traps =
      findEncodingTraps(gatherEncodingEvidence(list), list, codePages, checked.list);
  checked.warnings = findListWarnings(checked.list, codePages.chosen.name,
                                      std::move(traps.warnings), traps.explained);
  checked.unreadable = checked.list.failure && !onlyTheLastVersionIsMissing(checked.list);
  if (application) checked.verdict = dryRun(list, codePages.chosen, *application);
  return checked;
}

std::u16string failureText(const PlatformFailure& failure) { return ascii(failure.what()); }

// The downloader's detail names files as the system does, so it may hold UTF-8 beyond ASCII.
std::u16string failureText(const downloader::DownloaderError& failure) {
  return visibleText(decodeUtf8(failure.what()));
}

}  // namespace quibex
