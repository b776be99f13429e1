// The downloader's entry point on Windows: its window on this thread, the fetch and the saving
// protocol on a thread of their own, so that the window answers the system while the list comes,
// and so that this thread can end a run whose fetch outlives its deadline.
#include <array>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "downloader/fetch.h"
#include "downloader/program_texts.h"
#include "downloader/run_downloader.h"
#include "downloader/win32/progress_window.h"
#include "downloader/win32/win32_downloader_system.h"
#include "downloader/win32/win32_signature_check.h"
#include "downloader/win32/winhttp_api.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/handles.h"
#include "platform/win32/text_encoding.h"

namespace {

using quibex::downloader::DownloadFailure;
using quibex::downloader::DownloaderError;

// The window's news of the run, and for this thread the moments the fetch begins and is over.
class WatchedProgress : public quibex::downloader::DownloadProgress {
 public:
  explicit WatchedProgress(quibex::downloader::DownloadProgress& shown)
      : shown_(shown),
        started_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        over_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  void started() override {
    shown_.started();
    SetEvent(started_.get());
  }
  void lengthKnown(std::uint64_t total) override { shown_.lengthKnown(total); }
  void received(std::uint64_t soFar) override { shown_.received(soFar); }
  // The fetch is over once the list is saved, though the run then keeps its turn until quibex
  // has taken the list; that wait is no part of the fetch's deadline.
  void saved() override {
    shown_.saved();
    SetEvent(over_.get());
  }
  void failed(const DownloaderError& failure) override {
    shown_.failed(failure);
    SetEvent(over_.get());
  }
  void warned(const DownloaderError& missing) override { shown_.warned(missing); }

  bool usable() const { return started_.valid() && over_.valid(); }
  HANDLE startedEvent() const { return started_.get(); }
  HANDLE overEvent() const { return over_.get(); }

 private:
  quibex::downloader::DownloadProgress& shown_;
  const quibex::EventHandle started_;
  const quibex::EventHandle over_;
};

// The text of --version or --help goes to standard output, as a failure's line goes to standard
// error: in UTF-8 with Windows line ends, where the program was started with one (redirected to a
// file or a pipe, as a script does).
void showText(const std::string& text) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  DWORD written = 0;
  WriteFile(output, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
}

struct Run {
  quibex::downloader::DownloaderSystem& system;
  std::vector<std::u16string> arguments;
  quibex::downloader::DownloadProgress& progress;
  int status = 0;
};

int download(Run& run) {
  try {
    return quibex::downloader::runDownloader(
        run.system, run.arguments, quibex::downloader::builtInFetchSettings(), run.progress);
  } catch (const std::exception& unexpected) {
    const DownloaderError failure(DownloadFailure::Internal, 0, unexpected.what());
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

  // Asked what it is, the program answers and ends before its window or its turn.
  try {
    if (const std::optional<std::string> text = quibex::downloader::requestedText(
            arguments, quibex::downloader::builtInBuild(),
            quibex::downloader::Win32SignatureCheck())) {
      showText(*text);
      return 0;
    }
  } catch (const DownloaderError& failure) {
    // The system's cryptography could not name the key: the failure's line, without a window.
    quibex::downloader::ProgressWindow::Progress(nullptr, SW_HIDE).failed(failure);
    return quibex::downloader::exitStatus(failure.kind());
  }

  quibex::downloader::ProgressWindow window(instance, showCommand);
  quibex::downloader::ProgressWindow::Progress shown = window.progress();
  WatchedProgress progress(shown);
  quibex::downloader::Win32DownloaderSystem system;
  Run run{system, std::move(arguments), progress};
  const quibex::ThreadHandle thread(
      progress.usable() ? CreateThread(nullptr, 0, downloadOnThread, &run, 0, nullptr) : nullptr);
  if (!thread.valid()) return download(run);
  // Once the fetch has begun, it ends by its deadline: the watchdog closes its handles then. A
  // step of the system's that ignores the closed handles would hold the run without end, so
  // this thread waits no longer than the deadline and a margin for the fetch to be over, then
  // says that the site is out of reach itself and ends the process, the fetch's thread with it.
  const std::array startedOrEnded = {thread.get(), progress.startedEvent()};
  if (window.pumpUntil(startedOrEnded, std::nullopt) == 1) {
    const std::array overOrEnded = {thread.get(), progress.overEvent()};
    const auto bound =
        quibex::downloader::builtInFetchSettings().deadline + quibex::downloader::kFetchEndMargin;
    if (!window.pumpUntil(overOrEnded, bound)) {
      const DownloaderError failure(DownloadFailure::Deadline, ERROR_WINHTTP_TIMEOUT,
                                    "the fetch did not end at its deadline");
      shown.failed(failure);
      try {
        system.holdListAsUnreachable(run.arguments.front(), quibex::downloader::kUnreachableHold);
      } catch (const DownloaderError& holdFailure) {
        shown.failed(holdFailure);
      }
      // Ends the fetch's thread first, before anything that it may still touch is destroyed.
      ExitProcess(static_cast<UINT>(quibex::downloader::exitStatus(failure.kind())));
    }
  }
  const HANDLE ended = thread.get();
  window.pumpUntil(std::span(&ended, 1), std::nullopt);
  WaitForSingleObject(ended, INFINITE);
  return run.status;
}
