// The existence test and deletion.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system_error.h"

namespace quibex {

// A regular file, or a link to one, counts; a directory, a device or a pipe does not.
bool PosixPlatform::ordinaryFileExists(const std::u16string& name) {
  struct stat status {};
  if (stat(encoding_.encode(name).c_str(), &status) == 0) return S_ISREG(status.st_mode);
  if (errno == ENOENT || errno == ENOTDIR) return false;
  raiseSystemFailure("looking for the version list", errno);
}

void PosixPlatform::deleteFile(const std::u16string& name) {
  if (unlink(encoding_.encode(name).c_str()) != 0) raiseSystemFailure("deleting a file", errno);
}

}  // namespace quibex
