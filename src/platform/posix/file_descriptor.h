// The owner of a POSIX file descriptor, as win32/handles.h owns Windows handles, so that no
// descriptor outlives its use.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "platform/scoped_handle.h"

namespace quibex {

struct FileDescriptorTraits {
  using Handle = int;
  static Handle invalid() { return -1; }
  static bool valid(Handle descriptor) { return descriptor >= 0; }
  // False, with errno set, when close reports a failure other than an interruption (after which
  // Linux has closed the descriptor all the same).
  static bool close(Handle descriptor) { return ::close(descriptor) == 0 || errno == EINTR; }
};

using FileDescriptor = ScopedHandle<FileDescriptorTraits>;

}  // namespace quibex
