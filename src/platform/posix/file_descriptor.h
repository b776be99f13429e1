// The owner of a POSIX file descriptor, as win32/handles.h owns Windows handles, so that no
// descriptor outlives its use.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace quibex {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() { close(); }
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      close();
      descriptor_ = other.release();
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool valid() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }

  int release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }

  // Closes the descriptor now. False, with errno set, when close reports a failure other than an
  // interruption (after which Linux has closed the descriptor all the same); the descriptor is
  // given up either way.
  bool close() {
    if (!valid()) return true;
    return ::close(release()) == 0 || errno == EINTR;
  }

 private:
  int descriptor_ = -1;
};

}  // namespace quibex
