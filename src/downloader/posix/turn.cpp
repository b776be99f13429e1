// The folder's turn on POSIX: an exclusive flock on the folder itself. Nothing is made in the
// folder for it, and the system gives it up when the program ends in any way.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "downloader/download_failure.h"
#include "downloader/posix/posix_downloader_system.h"
#include "platform/posix/file_descriptor.h"

namespace quibex::downloader {

namespace {

// How often a waiting downloader asks for the turn: a turn that ends is taken over at once next
// to the seconds between quibex's ticks, and the asking costs nothing.
constexpr std::chrono::milliseconds kAskEvery{50};

class FolderTurn : public Turn {
 public:
  explicit FolderTurn(FileDescriptor folder) : folder_(std::move(folder)) {}

 private:
  FileDescriptor folder_;
};

}  // namespace

std::unique_ptr<Turn> PosixDownloaderSystem::takeTurn(std::chrono::milliseconds bound) {
  FileDescriptor folder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::make_unique<FolderTurn>(FileDescriptor());
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) == 0) {
      return std::make_unique<FolderTurn>(std::move(folder));
    }
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) {
      return std::make_unique<FolderTurn>(FileDescriptor());
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      throw DownloaderError(DownloadFailure::Turn, EWOULDBLOCK,
                            "waited " + std::to_string(bound.count() / 1000) +
                                " s for the turn of the current folder");
    }
    std::this_thread::sleep_for(kAskEvery);
  }
}

}  // namespace quibex::downloader
