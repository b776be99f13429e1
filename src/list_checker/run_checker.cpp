// The checker's three commands: a list, the changes between two lists, and the fetched list.
#include "list_checker/run_checker.h"

#include "list_checker/checker_arguments.h"
#include "list_checker/json_report.h"
#include "list_checker/list_changes.h"
#include "list_checker/list_check.h"
#include "list_checker/run_edit.h"
#include "list_checker/run_signature.h"
#include "list_checker/text_report.h"

namespace quibex {

namespace {

constexpr int kCommandRefused = static_cast<int>(CheckOutcome::Unreadable);

LineWriter reportLines(CheckerSystem& system) {
  return [&system](const std::u16string& line) { system.writeReport(line + u"\n"); };
}

std::optional<Application> applicationOf(const CheckerArguments& arguments) {
  if (!arguments.appId || !arguments.appVer) return std::nullopt;
  return Application{*arguments.appId, *arguments.appVer};
}

int checkOne(const CheckerArguments& arguments, const ListSource& source,
             const CodePages& codePages, CheckerSystem& system) {
  const CheckedList checked = checkList(source, codePages, applicationOf(arguments));
  if (arguments.format == OutputFormat::Json) {
    system.writeJson(jsonText(checkJson(checked)));
  } else {
    writeCheckReport(checked, reportLines(system));
  }
  return static_cast<int>(checked.outcome());
}

int checkChanges(const CheckerArguments& arguments, const CodePages& codePages,
                 CheckerSystem& system) {
  const CheckedList before = checkList(system.file(arguments.file), codePages, std::nullopt);
  const CheckedList after = checkList(system.file(arguments.newFile), codePages, std::nullopt);
  const std::vector<ListChange> changes = listChanges(before, after);
  const bool readable = !before.unreadable && !after.unreadable;
  if (arguments.format == OutputFormat::Json) {
    system.writeJson(jsonText(changesJson(before, after, changes)));
  } else {
    writeChangesReport(before, after, changes, reportLines(system));
  }
  if (!readable) return static_cast<int>(CheckOutcome::Unreadable);
  const bool warned = !before.warnings.empty() || !after.warnings.empty();
  return static_cast<int>(warned ? CheckOutcome::Warnings : CheckOutcome::Clean);
}

int checkFetched(const CheckerArguments& arguments, const CodePages& codePages,
                 CheckerSystem& system) {
  FetchedList fetched = system.fetch(arguments.url);
  if (fetched.failure) {
    const FetchFailureReport& failure = *fetched.failure;
    if (arguments.format == OutputFormat::Json) {
      system.writeJson(jsonText(fetchFailureJson(fetched.url, failure)));
    } else {
      writeFetchFailureReport(fetched.url, failure, reportLines(system));
    }
    return static_cast<int>(CheckOutcome::Unreadable);
  }
  return checkOne(arguments, listSourceOfBytes(fetched.url, std::move(fetched.bytes)), codePages,
                  system);
}

}  // namespace

int runListChecker(const std::vector<std::u16string>& words, CheckerSystem& system) {
  const std::u16string usage = checkerUsage(system.codePageHelp());
  const std::optional<CheckerArguments> arguments = parseCheckerArguments(words);
  if (!arguments) {
    system.writeError(usage);
    return kCommandRefused;
  }
  if (arguments->help) {
    system.writeReport(usage);
    return 0;
  }
  const std::optional<CodePages> codePages = system.codePages(arguments->codePage);
  if (!codePages) {
    system.writeError(u"quibex-list: no code page is named " + *arguments->codePage + u"\n");
    return kCommandRefused;
  }
  switch (arguments->mode) {
    case CheckerMode::File:
      return checkOne(*arguments, system.file(arguments->file), *codePages, system);
    case CheckerMode::Changes:
      return checkChanges(*arguments, *codePages, system);
    case CheckerMode::Fetch:
      return checkFetched(*arguments, *codePages, system);
    case CheckerMode::Set:
    case CheckerMode::Remove:
      return runListEdit(*arguments, *codePages, system);
    case CheckerMode::Sign:
      return runListSigning(*arguments, system);
    case CheckerMode::Verify:
      return runListVerification(*arguments, system);
  }
  return kCommandRefused;
}

}  // namespace quibex
