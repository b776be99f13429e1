// The list checker's entry point on POSIX systems: arguments and file names in the locale's
// character set, the report in UTF-8 on standard output.
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "downloader/program_texts.h"
#include "list_checker/list_check.h"
#include "list_checker/posix/posix_checker_system.h"
#include "list_checker/run_checker.h"

int main(int argc, char** argv) {
  // Arguments, file names and, unless --code-page names another, the list are in the user's
  // character set, as the environment names it.
  std::setlocale(LC_CTYPE, "");
  try {
    quibex::checker::PosixCheckerSystem system;
    std::vector<std::u16string> words;
    for (int i = 1; i < argc; ++i) words.push_back(system.locale().decode(argv[i]));
    const int status =
        quibex::checker::runListChecker(words, system, quibex::downloader::builtInBuild());
    std::fflush(stdout);
    return status;
  } catch (const quibex::PlatformFailure& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "quibex-list: %s\n", failure.what());
    return failure.number();
  } catch (const std::exception& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "quibex-list: %s\n", failure.what());
    return static_cast<int>(quibex::ExitStatus::Failed);
  }
}
