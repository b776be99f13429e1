// The checker's three commands: a list, the changes between two lists, and the fetched list.
#include "list_checker/run_checker.h"

#include "list_checker/checker_arguments.h"
#include "list_checker/checker_output.h"
#include "list_checker/list_changes.h"
#include "list_checker/list_check.h"
#include "list_checker/list_fetch.h"
#include "list_checker/run_edit.h"
#include "list_checker/run_signature.h"

namespace quibex::checker {

namespace {

std::optional<Application> applicationOf(const CheckerArguments& arguments) {
  if (!arguments.appId || !arguments.appVer) return std::nullopt;
  return Application{*arguments.appId, *arguments.appVer};
}

ExitStatus checkOne(const CheckerArguments& arguments, const ListSource& source,
             const CodePages& codePages, CheckerOutput& output) {
  const CheckedList checked = checkList(source, codePages, applicationOf(arguments));
  output.check(checked);
  return checked.exitStatus();
}

ExitStatus checkChanges(const CheckerArguments& arguments, const CodePages& codePages,
                 CheckerSystem& system, CheckerOutput& output) {
  const CheckedList before = checkList(system.file(arguments.file), codePages, std::nullopt);
  const CheckedList after = checkList(system.file(arguments.newFile), codePages, std::nullopt);
  output.changes(before, after, listChanges(before, after));
  if (before.unreadable || after.unreadable) return ExitStatus::Failed;
  const bool warned = !before.warnings.empty() || !after.warnings.empty();
  return warned ? ExitStatus::Warnings : ExitStatus::Clean;
}

ExitStatus checkFetched(const CheckerArguments& arguments, const CodePages& codePages,
                 CheckerSystem& system, const downloader::FetchSettings& settings,
                 CheckerOutput& output) {
  FetchedList fetched = fetchListToCheck(system.downloader(), settings, arguments.url);
  if (fetched.failure) {
    output.fetchFailure(fetched.url, *fetched.failure);
    return ExitStatus::Failed;
  }
  return checkOne(arguments, listSourceOfBytes(fetched.url, std::move(fetched.bytes)), codePages,
                  output);
}

ExitStatus run(const std::vector<std::u16string>& words, CheckerSystem& system,
               const downloader::FetchSettings& settings) {
  const std::u16string usage = checkerUsage(system.codePageHelp());
  const std::optional<CheckerArguments> arguments = parseCheckerArguments(words);
  if (!arguments) {
    CheckerOutput(system, OutputFormat::Text).usageError(usage);
    return ExitStatus::Failed;
  }
  CheckerOutput output(system, arguments->format);
  if (arguments->help) {
    output.usage(usage);
    return ExitStatus::Clean;
  }
  const std::optional<CodePages> codePages = system.codePages(arguments->codePage);
  if (!codePages) {
    output.noCodePageNamed(*arguments->codePage);
    return ExitStatus::Failed;
  }
  switch (arguments->mode) {
    case CheckerMode::File:
      return checkOne(*arguments, system.file(arguments->file), *codePages, output);
    case CheckerMode::Changes:
      return checkChanges(*arguments, *codePages, system, output);
    case CheckerMode::Fetch:
      return checkFetched(*arguments, *codePages, system, settings, output);
    case CheckerMode::Set:
    case CheckerMode::Remove:
      return runListEdit(*arguments, *codePages, system, output);
    case CheckerMode::Sign:
      return runListSigning(*arguments, system, output);
    case CheckerMode::Verify:
      return runListVerification(*arguments, system, output);
  }
  return ExitStatus::Failed;
}

}  // namespace

int runListChecker(const std::vector<std::u16string>& words, CheckerSystem& system,
                   const downloader::FetchSettings& settings) {
  return static_cast<int>(run(words, system, settings));
}

}  // namespace quibex::checker
