// The list checker's entry point on Windows: a console program whose arguments arrive as the
// C runtime splits them. It opens the list as quibex.exe does.
#include <exception>
#include <string>
#include <vector>

#include "downloader/program_texts.h"
#include "list_checker/list_check.h"
#include "list_checker/run_checker.h"
#include "list_checker/win32/win32_checker_system.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/text_encoding.h"

namespace {

// The one report of a failure that no handler of the checker took.
void reportUncaught(quibex::checker::CheckerSystem& system, const std::exception& failure) {
  system.writeError(u"quibex-list: " + quibex::fromWide(quibex::wideFromUtf8(failure.what())) +
                    u"\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  quibex::limitDllSearchToSystemFolder();
  quibex::checker::Win32CheckerSystem system;
  try {
    std::vector<std::u16string> words;
    for (int i = 1; i < argc; ++i) words.push_back(quibex::fromWide(argv[i]));
    return quibex::checker::runListChecker(words, system, quibex::downloader::builtInBuild());
  } catch (const quibex::PlatformFailure& failure) {
    reportUncaught(system, failure);
    return failure.number();
  } catch (const std::exception& failure) {
    reportUncaught(system, failure);
    return static_cast<int>(quibex::ExitStatus::Failed);
  }
}
