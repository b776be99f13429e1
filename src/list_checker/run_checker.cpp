// The checker's three commands: a list, the changes between two lists, and the fetched list; and
// what the checker says of itself.
#include "list_checker/run_checker.h"

#include "list_checker/checker_arguments.h"
#include "list_checker/checker_output.h"
#include "list_checker/list_changes.h"
#include "list_checker/list_check.h"
#include "list_checker/list_fetch.h"
#include "list_checker/run_edit.h"
#include "list_checker/run_signature.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex::checker {

namespace {

// Both appId and appVer are needed; either one alone yields no application, and the list is
// checked without one.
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
  // Both files are checked, without an application, before either result is looked at, so an
  // unreadable one still lets the other and the changes be reported.
  const CheckedList before = checkList(system.file(arguments.file), codePages, std::nullopt);
  const CheckedList after = checkList(system.file(arguments.newFile), codePages, std::nullopt);
  output.changes(before, after, listChanges(before, after));
  // An unreadable list on either side fails the run; otherwise a warning on either side gives
  // Warnings.
  if (before.unreadable || after.unreadable) return ExitStatus::Failed;
  const bool warned = !before.warnings.empty() || !after.warnings.empty();
  return warned ? ExitStatus::Warnings : ExitStatus::Clean;
}

// The settings of the fetch: the built-in ones, with the keys of --public-key where it names any.
downloader::FetchSettings fetchSettingsOf(const CheckerArguments& arguments,
                                          CheckerSystem& system,
                                          const downloader::FetchSettings& builtIn) {
  downloader::FetchSettings settings = builtIn;
  // Any --public-key replaces every built-in key rather than adding to them; the files' PEM texts
  // are joined, so two files give both files' blocks in one text.
  if (!arguments.keys.empty()) {
    settings.listPublicKey.clear();
    for (const std::u16string& name : arguments.keys) {
      settings.listPublicKey += publicKeyText(system, name);
    }
  }
  return settings;
}

ExitStatus checkFetched(const CheckerArguments& arguments, const CodePages& codePages,
                        CheckerSystem& system, const downloader::FetchSettings& builtIn,
                        CheckerOutput& output) {
  downloader::FetchSettings settings;
  // publicKeyText raises a Refusal for a key file that cannot be read or holds no key; it is
  // reported against --url when given, else the built-in address, and nothing is fetched.
  try {
    settings = fetchSettingsOf(arguments, system, builtIn);
  } catch (const Refusal& refusal) {
    output.signatureRefusal(arguments.url ? *arguments.url : ascii(builtIn.url), refusal.reason);
    return ExitStatus::Failed;
  }
  FetchedList fetched = fetchListToCheck(system.downloader(), settings, arguments.url);
  // A failed fetch ends the command before any list check.
  if (fetched.failure) {
    output.fetchFailure(fetched.url, *fetched.failure);
    return ExitStatus::Failed;
  }
  SignatureReport& signature = fetched.signature;
  signature.keyFiles = arguments.keys;
  // A signature that held is warned about by its expiry against the expiryWarningDays window;
  // otherwise uncheckedWarning gives the warning.
  signature.warning =
      signature.verdict.held
          ? expiryWarning(*signature.verdict.held, downloader::todayUtc(),
                          arguments.expiryWarningDays)
          : uncheckedWarning(signature);
  // The fetched bytes are moved into the source, which takes the fetched address as its name.
  const CheckedList checked = checkList(listSourceOfBytes(fetched.url, std::move(fetched.bytes)),
                                        codePages, applicationOf(arguments));
  output.fetched(checked, signature);
  const ExitStatus listStatus = checked.exitStatus();
  // A signature warning only raises Clean to Warnings; Warnings and Failed from the list stand as
  // they are.
  return listStatus == ExitStatus::Clean && signature.warning ? ExitStatus::Warnings : listStatus;
}

// The checker's version, and the settings of the downloader it fetches as.
std::u16string versionText(const downloader::BuildDescription& build, CheckerSystem& system) {
  return u"quibex-list " + ascii(build.version) + u", the version list checker of " +
         decodeUtf8(build.productName) + u"\n" +
         decodeUtf8(downloader::fetchSettingsText(
             build.settings, system.downloader().signatureCheck(),
             {"(--fetch checks the list's signature with it, as the downloader does)",
              "--fetch checks the list's signature with them, as the downloader does",
              "none built in: --fetch checks a signature only with --public-key PUB.pem"}));
}

ExitStatus run(const std::vector<std::u16string>& words, CheckerSystem& system,
               const downloader::BuildDescription& build) {
  // The usage text is built first because both a parse error and --help print it.
  const std::u16string usage = checkerUsage(system.codePageHelp());
  const std::optional<CheckerArguments> arguments = parseCheckerArguments(words);
  if (!arguments) {
    // Without parsed arguments the requested output format is unknown, so the error is written as
    // text.
    CheckerOutput(system, OutputFormat::Text).usageError(usage);
    return ExitStatus::Failed;
  }
  CheckerOutput output(system, arguments->format);
  // Help and version come before the code page is resolved, so they succeed whatever --code-page
  // names.
  if (arguments->help) {
    output.usage(usage);
    return ExitStatus::Clean;
  }
  if (arguments->version) {
    output.version(versionText(build, system));
    return ExitStatus::Clean;
  }
  // The code page is resolved once here and passed to every mode that reads a list; signing and
  // verifying take none.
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
      return checkFetched(*arguments, *codePages, system, build.settings, output);
    case CheckerMode::Set:
    case CheckerMode::Remove:
      // Set and Remove share one path, which tells them apart by the arguments' mode.
      return runListEdit(*arguments, *codePages, system, output);
    case CheckerMode::Sign:
      return runListSigning(*arguments, system, output);
    case CheckerMode::Verify:
      return runListVerification(*arguments, system, output);
  }
  // Reached only for a mode value outside the enum's named cases.
  return ExitStatus::Failed;
}

}  // namespace

int runListChecker(const std::vector<std::u16string>& words, CheckerSystem& system,
                   const downloader::BuildDescription& build) {
  // The ExitStatus becomes the int that main returns as the process status.
  return static_cast<int>(run(words, system, build));
}

}  // namespace quibex::checker
