// Owners of system handles, one kind per way of closing, so that no handle outlives its use.
#pragma once

#include "platform/win32/windows_api.h"

namespace quibex {

template <typename Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() = default;
  explicit ScopedHandle(Handle handle) : handle_(handle) {}
  ~ScopedHandle() { close(); }
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.release();
    }
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool valid() const { return Traits::valid(handle_); }
  Handle get() const { return handle_; }

  Handle release() {
    const Handle handle = handle_;
    handle_ = Traits::invalid();
    return handle;
  }

  // Closes the handle now. False when the system reports a failure on closing; the handle is
  // given up either way.
  bool close() { return !valid() || Traits::close(release()); }

 private:
  Handle handle_ = Traits::invalid();
};

// Files opened with CreateFileW, which reports failure as INVALID_HANDLE_VALUE.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() { return INVALID_HANDLE_VALUE; }
  static bool valid(Handle handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  static bool close(Handle handle) { return CloseHandle(handle) != 0; }
};

// Directory searches from FindFirstFileW, which are closed with FindClose.
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() { return INVALID_HANDLE_VALUE; }
  static bool valid(Handle handle) { return handle != INVALID_HANDLE_VALUE; }
  static bool close(Handle handle) { return FindClose(handle) != 0; }
};

// Process and thread handles from CreateProcessW and CreateThread, mutexes from CreateMutexW and
// events from CreateEventW, which report failure as a null handle.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() { return nullptr; }
  static bool valid(Handle handle) { return handle != nullptr; }
  static bool close(Handle handle) { return CloseHandle(handle) != 0; }
};

using FileHandle = ScopedHandle<FileHandleTraits>;
using FindHandle = ScopedHandle<FindHandleTraits>;
using ProcessHandle = ScopedHandle<KernelHandleTraits>;
using ThreadHandle = ScopedHandle<KernelHandleTraits>;
using MutexHandle = ScopedHandle<KernelHandleTraits>;
using EventHandle = ScopedHandle<KernelHandleTraits>;

}  // namespace quibex
