// The downloader's entry point on Windows: its window on this thread, the fetch and the saving
// protocol on a thread of their own, so that the window answers the system while the list comes.
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "downloader/run_downloader.h"
#include "downloader/win32/progress_window.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/text_encoding.h"

namespace {

using quibex::downloader::DownloadFailure;
using quibex::downloader::FetchFailure;

struct Run {
  std::vector<std::u16string> arguments;
  quibex::downloader::DownloadProgress& progress;
  int status = 0;
};

int download(Run& run) {
  try {
    return quibex::downloader::runDownloader(
        run.arguments, quibex::downloader::builtInFetchSettings(), run.progress);
  } catch (const std::exception& unexpected) {
    const FetchFailure failure(DownloadFailure::Internal, 0, unexpected.what());
    run.progress.failed(failure);
    return quibex::downloader::exitStatus(failure.kind());
  }
}

DWORD WINAPI downloadOnThread(void* context) {
  Run& run = *static_cast<Run*>(context);
  run.status = download(run);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
  quibex::limitDllSearchToSystemFolder();
  // The arguments as the C runtime splits the command line, the program's name left out.
  std::vector<std::u16string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.push_back(quibex::fromWide(__wargv[i]));

  quibex::downloader::ProgressWindow window(instance, showCommand);
  quibex::downloader::ProgressWindow::Progress progress = window.progress();
  Run run{std::move(arguments), progress};
  const HANDLE thread = CreateThread(nullptr, 0, downloadOnThread, &run, 0, nullptr);
  if (thread == nullptr) return download(run);
  window.pumpUntilEnded(thread);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return run.status;
}
