// The deadline over the whole fetch, kept by a thread of its own that closes the fetch's WinHTTP
// handles when it passes.
#pragma once

#include <chrono>
#include <vector>

#include "downloader/win32/winhttp_api.h"
#include "platform/win32/critical_section.h"
#include "platform/win32/handles.h"

namespace quibex::downloader {

// Each step of the fetch runs with timeouts no longer than the time left, but some steps have
// none (the proxy's discovery) or may take longer than their timeouts say (a name lookup). So
// when the deadline passes the watchdog closes every handle of the fetch, which makes the step
// in progress fail at once; the fetch then reports the deadline.
class Watchdog {
 public:
  Watchdog(const WinHttpApi& api, std::chrono::milliseconds deadline);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // The time left before the deadline, in milliseconds as WinHTTP takes it; raises
  // DownloaderError(Deadline) once it has passed.
  int millisecondsLeft() const;
  // Raises the failure of a WinHTTP step that did not succeed: the deadline when the watchdog
  // closed its handle, else the step's own error.
  void check(BOOL succeeded, const char* step) const;
  [[noreturn]] static void raiseDeadline();

  // Takes a handle into its care; null (a failed open) is refused with the step's error.
  HINTERNET watch(HINTERNET handle, const char* step);
  // Closes a watched handle, unless the watchdog has closed it already.
  void close(HINTERNET handle);

 private:
  static DWORD WINAPI run(void* self);
  // Whether the deadline has passed and the handles were closed.
  bool expired() const;

  const WinHttpApi& api_;
  const std::chrono::steady_clock::time_point end_;
  // Guards handles_ and expired_, which the watchdog's thread changes when the deadline passes.
  mutable CriticalSection lock_;
  std::vector<HINTERNET> handles_;
  bool expired_ = false;
  EventHandle stop_;
  ThreadHandle thread_;
};

// A handle of the fetch, in the watchdog's care while it is open.
class WatchedHandle {
 public:
  WatchedHandle(Watchdog& watchdog, HINTERNET handle, const char* step)
      : watchdog_(watchdog), handle_(watchdog.watch(handle, step)) {}
  ~WatchedHandle() { watchdog_.close(handle_); }
  WatchedHandle(const WatchedHandle&) = delete;
  WatchedHandle& operator=(const WatchedHandle&) = delete;

  HINTERNET get() const { return handle_; }

 private:
  Watchdog& watchdog_;
  HINTERNET handle_;
};

}  // namespace quibex::downloader
