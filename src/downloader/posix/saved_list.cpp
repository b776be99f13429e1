// The saving protocol's file operations on POSIX: a temporary file renamed onto the list name,
// and the list name held under an exclusive flock lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "downloader/download_failure.h"
#include "downloader/list_name.h"
#include "downloader/saved_list.h"
#include "platform/posix/text_encoding.h"

namespace quibex::downloader {

namespace {

[[noreturn]] void raiseSaving(const std::string& operation, int error) {
  throw FetchFailure(DownloadFailure::Saving, error, operation + ": " + std::strerror(error));
}

std::string fileName(const std::u16string& name) {
  static LocaleEncoding encoding;
  return encoding.encode(name);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return descriptor_; }
  // Closes now and reports what close says, for a file whose last writes it may carry.
  int close() {
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    return result;
  }

 private:
  int descriptor_;
};

// A fresh file under a temporary name of the list, made by this call alone (O_EXCL): a name that
// is taken is passed over for the next.
struct FreshFile {
  std::string name;
  int descriptor;
};

FreshFile createFresh(const std::u16string& listName) {
  static std::atomic<unsigned long> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long unique = static_cast<unsigned long>(getpid()) * 1000 + counter++ % 1000;
    std::string name = fileName(temporaryListName(listName, unique));
    const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor >= 0) return {std::move(name), descriptor};
    if (errno != EEXIST) raiseSaving("creating " + name, errno);
  }
  raiseSaving("creating a temporary list", EEXIST);
}

class PosixTemporaryList : public TemporaryList {
 public:
  PosixTemporaryList(std::string listName, FreshFile file)
      : listName_(std::move(listName)), name_(std::move(file.name)), file_(file.descriptor) {}

  ~PosixTemporaryList() override {
    if (!committed_) ::unlink(name_.c_str());
  }

  void write(std::span<const char> bytes) override {
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(file_.get(), bytes.data(), bytes.size());
      if (wrote < 0) {
        if (errno == EINTR) continue;
        raiseSaving("writing " + name_, errno);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(wrote));
    }
  }

  // The data reaches the disk before the rename, so that after a crash the list name names the
  // whole list or the earlier state, never an empty file.
  void commit() override {
    if (::fsync(file_.get()) != 0) raiseSaving("flushing " + name_, errno);
    if (file_.close() != 0 && errno != EINTR) raiseSaving("closing " + name_, errno);
    if (::rename(name_.c_str(), listName_.c_str()) != 0) {
      raiseSaving("renaming " + name_ + " to " + listName_, errno);
    }
    committed_ = true;
  }

 private:
  std::string listName_;
  std::string name_;
  Descriptor file_;
  bool committed_ = false;
};

bool sameFile(int descriptor, const std::string& name) {
  struct stat open {};
  struct stat named {};
  return ::fstat(descriptor, &open) == 0 && ::stat(name.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<TemporaryList> createTemporaryList(const std::u16string& listName) {
  FreshFile file = createFresh(listName);
  return std::make_unique<PosixTemporaryList>(fileName(listName), std::move(file));
}

// The lock is taken on a temporary name and the file renamed onto the list name, so the list
// name never names an unlocked file that quibex could open and read as an empty list. When the
// hold ends the name is removed while still locked, and only if it still names this file.
void holdListAsUnreachable(const std::u16string& listName, std::chrono::milliseconds hold) {
  FreshFile file = createFresh(listName);
  Descriptor held(file.descriptor);
  const std::string name = fileName(listName);
  if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0 ||
      ::rename(file.name.c_str(), name.c_str()) != 0) {
    const int error = errno;
    ::unlink(file.name.c_str());
    raiseSaving("holding " + name, error);
  }
  std::this_thread::sleep_for(hold);
  if (sameFile(held.get(), name)) ::unlink(name.c_str());
}

void removeLeftoverList(const std::u16string& listName) {
  const std::string name = fileName(listName);
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) raiseSaving("removing " + name, errno);
}

}  // namespace quibex::downloader
