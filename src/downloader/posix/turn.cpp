// The folder's turn on POSIX: an exclusive flock on the folder itself, or, where the folder cannot
// be opened or locked, on a stand-in outside it. Nothing is made in the folder for it, and the
// system gives a flock up when the program ends in any way.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

#include "downloader/posix/posix_downloader_system.h"
#include "platform/posix/file_descriptor.h"

namespace quibex::downloader {

namespace {

// How often a waiting downloader asks for the turn: a turn that ends is taken over at once next
// to the seconds between quibex's ticks, and the asking costs nothing.
constexpr std::chrono::milliseconds kAskEvery{50};

class LockTurn : public Turn {
 public:
  explicit LockTurn(FileDescriptor lock) : lock_(std::move(lock)) {}

 private:
  FileDescriptor lock_;
};

FileDescriptor openFolder() {
  return FileDescriptor(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A folder that may be entered but not read (mode 0300) cannot be opened, and one on a file
// system without locks cannot be locked: such a folder's downloaders lock a file in /tmp named
// after the folder's device and inode, as the Windows mutex is named after the volume and the
// file number, so that every path to the folder meets the same lock. The file is never written
// and stays, empty, for the folder's next runs; it may be opened by every user (0644 before the
// umask), and a name that is no file of its own (a link, a pipe) is refused.
FileDescriptor openStandIn() {
  struct stat folder {};
  if (::stat(".", &folder) != 0) return FileDescriptor();
  char name[80];
  std::snprintf(name, sizeof name, "/tmp/NAPLOX.turn.%llx.%llx",
                static_cast<unsigned long long>(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  FileDescriptor standIn(
      ::open(name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  struct stat status {};
  if (standIn.valid() && (::fstat(standIn.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
    errno = EINVAL;
    return FileDescriptor();
  }
  return standIn;
}

// Asks for the lock until it is given (0) or `giveUp` has passed (EWOULDBLOCK); any other errno
// is a refusal that waiting does not end.
int waitForLock(int lock, std::chrono::steady_clock::time_point giveUp) {
  for (;;) {
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return 0;
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) return error;
    if (std::chrono::steady_clock::now() >= giveUp) return EWOULDBLOCK;
    std::this_thread::sleep_for(kAskEvery);
  }
}

}  // namespace

TurnAnswer PosixDownloaderSystem::takeTurn(std::chrono::milliseconds bound) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  int refused = 0;
  for (FileDescriptor (*const opening)() : {openFolder, openStandIn}) {
    FileDescriptor lock = opening();
    const int error = lock.valid() ? waitForLock(lock.get(), giveUp) : errno;
    if (error == 0) return {TurnOutcome::Taken, 0, std::make_unique<LockTurn>(std::move(lock))};
    if (lock.valid() && error == EWOULDBLOCK) return {TurnOutcome::WaitedPastBound, error, {}};
    refused = error;
  }
  return {TurnOutcome::NoTurnHere, refused, {}};
}

}  // namespace quibex::downloader
