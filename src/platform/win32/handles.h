// Owners of system handles, one kind per way of closing, so that no handle outlives its use.
#pragma once

#include "platform/scoped_handle.h"
#include "platform/win32/windows_api.h"

namespace quibex {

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
