// The folder's turn on POSIX: an exclusive flock on the folder itself. Nothing is made in the
// folder for it, and the system gives it up when the program ends in any way.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "downloader/download_failure.h"
#include "downloader/posix/posix_downloader_system.h"

namespace quibex::downloader {

namespace {

// How often a waiting downloader asks for the turn: a turn that ends is taken over at once next
// to the seconds between quibex's ticks, and the asking costs nothing.
constexpr std::chrono::milliseconds kAskEvery{50};

class FolderTurn : public Turn {
 public:
  explicit FolderTurn(int folder) : folder_(folder) {}
  ~FolderTurn() override {
    if (folder_ >= 0) ::close(folder_);
  }
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;

 private:
  int folder_;
};

}  // namespace

std::unique_ptr<Turn> PosixDownloaderSystem::takeTurn(std::chrono::milliseconds bound) {
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return std::make_unique<FolderTurn>(-1);
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0) return std::make_unique<FolderTurn>(folder);
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) {
      ::close(folder);
      return std::make_unique<FolderTurn>(-1);
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      ::close(folder);
      throw DownloaderError(DownloadFailure::Turn, EWOULDBLOCK,
                            "waited " + std::to_string(bound.count() / 1000) +
                                " s for the turn of the current folder");
    }
    std::this_thread::sleep_for(kAskEvery);
  }
}

}  // namespace quibex::downloader
