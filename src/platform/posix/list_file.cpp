// Opening and reading the version list.
#include "platform/posix/list_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system_error.h"

namespace quibex {

namespace {

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

  std::size_t read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t got = ::read(descriptor_.get(), buffer.data(), buffer.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) {
        throw PlatformFailure(FailureNumber::DeviceIoError, "reading the version list", errno);
      }
    }
  }

  void close() override {
    if (!descriptor_.close()) {
      throw PlatformFailure(FailureNumber::DeviceIoError, "closing the version list", errno);
    }
  }

 private:
  FileDescriptor descriptor_;
};

}  // namespace

// A downloader that is still writing the list holds an exclusive flock lock on it, the POSIX
// form of a file held without sharing: the shared lock is tried without waiting, and when it
// cannot be had access is refused. The lock goes with the descriptor. O_NONBLOCK keeps a pipe
// put in the list's place from stopping the open; only a regular file is read.
std::unique_ptr<InputFile> openListFile(const std::string& path) {
  FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!descriptor.valid()) raiseSystemFailure("opening the version list", errno);
  const int opened = descriptor.get();
  auto file = std::make_unique<PosixInputFile>(std::move(descriptor));

  struct stat status {};
  if (fstat(opened, &status) != 0) raiseSystemFailure("opening the version list", errno);
  // A folder, a device, a pipe or a socket in the list's place is never read: the system has no
  // error of its own for it, so the number is raised with no system code.
  if (!S_ISREG(status.st_mode)) {
    throw PlatformFailure(FailureNumber::PathFileAccessError, "opening the version list", 0);
  }
  if (flock(opened, LOCK_SH | LOCK_NB) != 0) {
    throw PlatformFailure(FailureNumber::PermissionDenied, "opening the version list", errno);
  }
  return file;
}

std::unique_ptr<InputFile> PosixPlatform::openForReading(const std::u16string& name) {
  return openListFile(encoding_.encode(name));
}

}  // namespace quibex
