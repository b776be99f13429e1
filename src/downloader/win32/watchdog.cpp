// The fetch's deadline and the thread that keeps it.
#include "downloader/win32/watchdog.h"

#include <algorithm>

#include "downloader/download_failure.h"
#include "downloader/win32/winhttp_error.h"

namespace quibex::downloader {

// The deadline is raised with WinHTTP's timeout code, so it carries the same code as a timeout
// that WinHTTP reports itself.
void Watchdog::raiseDeadline() {
  throw DownloaderError(DownloadFailure::Deadline, ERROR_WINHTTP_TIMEOUT,
                        "the deadline passed before the whole list arrived");
}

Watchdog::Watchdog(const WinHttpApi& api, std::chrono::milliseconds deadline)
    : api_(api),
      end_(std::chrono::steady_clock::now() + deadline),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // stop_ is a manual-reset event that starts unsignalled. When creating it fails, no thread is
  // started, thread_ stays invalid, and the throw below carries the event's error.
  if (stop_.valid()) thread_ = ThreadHandle(CreateThread(nullptr, 0, run, this, 0, nullptr));
  if (!thread_.valid()) {
    throw DownloaderError(DownloadFailure::Internal, static_cast<long>(GetLastError()),
                          "starting the deadline's thread");
  }
}

// The thread uses lock_, handles_ and api_, so it has to end before any member goes. Handles still
// watched are not closed here; each WatchedHandle closes its own.
Watchdog::~Watchdog() {
  SetEvent(stop_.get());
  WaitForSingleObject(thread_.get(), INFINITE);
}

DWORD WINAPI Watchdog::run(void* self) {
  auto& watchdog = *static_cast<Watchdog*>(self);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      watchdog.end_ - std::chrono::steady_clock::now());
  // The wait is worked out once, rounded up so the thread never fires before end_. For example,
  // 1.2 ms left gives a wait of 2 ms. A deadline already past gives 0, so the thread fires at
  // once.
  const DWORD wait = static_cast<DWORD>(std::max<long long>(left.count(), 0));
  // The stop event or a failed wait ends the thread without touching any handle; only a timeout
  // closes them.
  if (WaitForSingleObject(watchdog.stop_.get(), wait) != WAIT_TIMEOUT) return 0;
  // Under the lock, so that watch() and close() see either every handle still open or expired_ set
  // and the list empty.
  const CriticalSection::Held held(watchdog.lock_);
  watchdog.expired_ = true;
  // The newest handle first: the request, then its connection, then the session.
  for (auto handle = watchdog.handles_.rbegin(); handle != watchdog.handles_.rend(); ++handle) {
    watchdog.api_.closeHandle(*handle);
  }
  watchdog.handles_.clear();
  return 0;
}

int Watchdog::millisecondsLeft() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      end_ - std::chrono::steady_clock::now());
  if (left.count() <= 0 || expired()) raiseDeadline();
  // WinHTTP takes its timeouts as int, so a longer time is cut to the largest int. For example, 30
  // days (2,592,000,000 ms) becomes 2,147,483,647.
  return static_cast<int>(std::min<long long>(left.count(), 0x7FFFFFFF));
}

bool Watchdog::expired() const {
  const CriticalSection::Held held(lock_);
  return expired_;
}

void Watchdog::check(BOOL succeeded, const char* step) const {
  if (succeeded != 0) return;
  // The error is read before expired() takes the lock, so nothing called after the failed step can
  // replace it.
  const DWORD error = GetLastError();
  if (expired()) raiseDeadline();
  raiseWinHttpFailure(step, error);
}

HINTERNET Watchdog::watch(HINTERNET handle, const char* step) {
  check(handle != nullptr, step);
  const CriticalSection::Held held(lock_);
  // A handle opened after the thread has closed the others would never be closed by it, so it is
  // closed here and the deadline is raised.
  if (expired_) {
    api_.closeHandle(handle);
    raiseDeadline();
  }
  handles_.push_back(handle);
  return handle;
}

void Watchdog::close(HINTERNET handle) {
  const CriticalSection::Held held(lock_);
  const auto found = std::find(handles_.begin(), handles_.end(), handle);
  // After it fires, the thread empties handles_, so a handle it already closed is not closed a
  // second time.
  if (found == handles_.end()) return;
  api_.closeHandle(handle);
  handles_.erase(found);
}

}  // namespace quibex::downloader
