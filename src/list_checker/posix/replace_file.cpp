// A temporary file in the target's folder, renamed onto it, so the name never names half a file.
#include "list_checker/posix/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_error.h"

namespace quibex {

namespace {

struct TemporaryName {
  std::string path;
  int descriptor;
};

// Tries names such as "lists/.apps.txt.4321-0.part" for "lists/apps.txt" and pid 4321, in the
// target's own folder so the later rename stays on one filesystem. O_EXCL never reuses an existing
// file: EEXIST moves on to the next attempt, any other error raises at once, and 100 collisions
// raise EEXIST.
TemporaryName createBeside(const std::string& path, mode_t mode) {
  const std::size_t slash = path.rfind('/');
  // The folder keeps its trailing slash; for a bare name it is empty and the temporary lands in
  // the current directory.
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = folder + "." + name + "." + std::to_string(getpid()) + "-" +
                            std::to_string(attempt) + ".part";
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return {std::move(temporary), descriptor};
    if (errno != EEXIST) raiseSystemFailure("creating the file beside the list", errno);
  }
  raiseSystemFailure("creating the file beside the list", EEXIST);
}

}  // namespace

void replaceFile(const std::string& path, const std::string& bytes) {
  struct stat existing {};
  // A failed stat is taken as no file there, so the temporary keeps its umask-filtered mode.
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  const TemporaryName temporary = createBeside(path, 0666);
  // Closes and unlinks the temporary before raising, so no .part file is left behind.
  const auto fail = [&](const char* operation, int error) {
    ::close(temporary.descriptor);
    ::unlink(temporary.path.c_str());
    raiseSystemFailure(operation, error);
  };
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits; fchmod is needed because open's mode was filtered by the umask.
  if (exists && ::fchmod(temporary.descriptor, existing.st_mode & 07777) != 0) {
    fail("keeping the list's permissions", errno);
  }
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the loop resumes at written; an interrupted call is
  // retried.
  while (written < bytes.size()) {
    const ssize_t count =
        ::write(temporary.descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      fail("writing the list", errno);
    }
    written += static_cast<std::size_t>(count);
  }
  // Flushing before the rename keeps a crash from leaving the name on a file whose data never
  // reached the disk.
  if (::fsync(temporary.descriptor) != 0) fail("flushing the list", errno);
  // Handled apart from fail, which would close the descriptor a second time.
  if (::close(temporary.descriptor) != 0) {
    const int error = errno;
    ::unlink(temporary.path.c_str());
    raiseSystemFailure("closing the list", error);
  }
  // rename swaps the name onto the new file in one step; if it fails, the old file at path is
  // untouched and only the temporary is removed.
  if (::rename(temporary.path.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.path.c_str());
    raiseSystemFailure("renaming onto the list", error);
  }
}

}  // namespace quibex
