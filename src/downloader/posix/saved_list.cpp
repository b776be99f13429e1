// The saving protocol's file operations on POSIX: a temporary file renamed onto the list name,
// and the list name held under an exclusive flock lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "downloader/download_failure.h"
#include "downloader/list_name.h"
#include "downloader/posix/owned_names.h"
#include "downloader/posix/posix_downloader_system.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/text_encoding.h"

namespace quibex::downloader {

namespace {

[[noreturn]] void raiseSaving(const std::string& operation, int error) {
  throw DownloaderError(DownloadFailure::Saving, error, operation + ": " + std::strerror(error));
}

// File names are in the locale's character set, as quibex's own layer writes them.
LocaleEncoding& fileNameEncoding() {
  static LocaleEncoding encoding;
  return encoding;
}

std::string fileName(const std::u16string& name) { return fileNameEncoding().encode(name); }

// How often a run that has saved its list looks whether quibex has taken it.
constexpr std::chrono::milliseconds kLookEvery{50};

// A fresh file under a temporary name of the list, made by this call alone (O_EXCL): a name that
// is taken is passed over for the next.
struct FreshFile {
  std::string name;
  FileDescriptor descriptor;
};

FreshFile createFresh(const std::u16string& listName, mode_t mode) {
  const auto processId = static_cast<unsigned long>(getpid());
  // npos + 1 is 0: a name without a folder is in the current one.
  const std::size_t nameAt = listName.rfind(u'/') + 1;
  for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string name = fileName(listName.substr(0, nameAt) +
                                temporaryListNameOfRun(std::u16string_view(listName).substr(nameAt),
                                                       processId, attempt));
    FileDescriptor descriptor(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (descriptor.valid()) return {std::move(name), std::move(descriptor)};
    if (errno != EEXIST) raiseSaving("creating " + name, errno);
  }
  raiseSaving("creating a temporary list", EEXIST);
}

class PosixTemporaryList : public TemporaryList {
 public:
  PosixTemporaryList(std::string listName, FreshFile file)
      : listName_(std::move(listName)),
        file_(std::move(file.descriptor)),
        owned_(std::move(file.name), file_.get()) {}

  // Gives the file the owner, group and permissions of the one it is to replace, before a byte
  // is written. The owner first: a change of owner clears the set-user-ID and set-group-ID
  // bits, which the mode then puts back. Raises with nothing left.
  void keepOwnerAndModeOf(const struct stat& replaced) {
    if (::fchown(file_.get(), replaced.st_uid, replaced.st_gid) != 0) {
      throw ReplacementRefused(KeptFile::OwnerNotKept, errno,
                               "keeping the owner and group of " + listName_ + ": " +
                                   std::strerror(errno));
    }
    if (::fchmod(file_.get(), replaced.st_mode & 07777) != 0) {
      raiseSaving("keeping the permissions of " + listName_, errno);
    }
  }

  void write(std::span<const char> bytes) override {
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(file_.get(), bytes.data(), bytes.size());
      if (wrote < 0) {
        if (errno == EINTR) continue;
        raiseSaving("writing " + owned_.name(), errno);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(wrote));
      written_ += wrote;
    }
    // The disk starts on what has arrived while the rest is still on the way, so that the fsync
    // before the rename has little more than the last part left to write. Only a hint: a failure
    // to write is reported by the fsync.
    if (written_ - startedUpTo_ >= kStartWritingEvery) {
      ::sync_file_range(file_.get(), startedUpTo_, written_ - startedUpTo_, SYNC_FILE_RANGE_WRITE);
      startedUpTo_ = written_;
    }
  }

  // The data reaches the disk before the rename, so that after a crash the list name names the
  // whole list or the earlier state, never an empty file.
  void commit() override {
    if (::fsync(file_.get()) != 0) raiseSaving("flushing " + owned_.name(), errno);
    if (!file_.close()) raiseSaving("closing " + owned_.name(), errno);
    const std::string temporary = owned_.name();
    if (const int error = owned_.handOver(listName_); error != 0) {
      raiseSaving("renaming " + temporary + " to " + listName_, error);
    }
  }

 private:
  // A few large steps: starting the disk on every block of the transfer cost more than it saved.
  static constexpr off_t kStartWritingEvery = 256 * 1024;

  std::string listName_;
  FileDescriptor file_;
  off_t written_ = 0;
  off_t startedUpTo_ = 0;
  // Removed unless handed over as the list, when the list is destroyed or a signal ends the run.
  OwnedName owned_;
};

}  // namespace

// A new list is 0644 less the umask: anyone may read it, only its owner change it. Nothing the
// name holds is looked at: the downloader's list is a new file of its own, and a link planted in
// its folder is replaced by the rename, never followed.
std::unique_ptr<TemporaryList> PosixDownloaderSystem::createTemporaryList(
    const std::u16string& listName) {
  return std::make_unique<PosixTemporaryList>(fileName(listName), createFresh(listName, 0644));
}

// The name is looked at without following a link (lstat), so that a link is refused rather than
// replaced by a plain file while its target keeps the old bytes. Root may write a file without
// any write permission, but a publisher who took every write permission away meant the file to
// stay, as the read-only attribute means on Windows, so that is read-only for root too. The
// temporary file is its maker's alone until it has the replaced file's owner and mode.
std::unique_ptr<TemporaryList> PosixDownloaderSystem::createReplacement(
    const std::u16string& replacedName) {
  const std::string name = fileName(replacedName);
  struct stat replaced {};
  if (::lstat(name.c_str(), &replaced) != 0) {
    if (errno != ENOENT) raiseSaving("looking at " + name, errno);
    return createTemporaryList(replacedName);
  }
  if (S_ISLNK(replaced.st_mode)) {
    throw ReplacementRefused(KeptFile::SymbolicLink, 0, name + " is a symbolic link");
  }
  // Anything else than a file (a folder) refuses the rename, as it does the downloader's list.
  if (!S_ISREG(replaced.st_mode)) return createTemporaryList(replacedName);
  if ((replaced.st_mode & 0222) == 0) {
    throw ReplacementRefused(KeptFile::ReadOnly, 0, name + " has no write permission");
  }
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
    throw ReplacementRefused(KeptFile::ReadOnly, errno,
                             "writing " + name + ": " + std::strerror(errno));
  }
  auto file = std::make_unique<PosixTemporaryList>(name, createFresh(replacedName, 0600));
  file->keepOwnerAndModeOf(replaced);
  return file;
}

// The lock is taken on a temporary name and the file renamed onto the list name, so the list
// name never names an unlocked file that quibex could open and read as an empty list. When the
// hold ends the name is removed while still locked, and only if it still names this file. The
// file has no permissions at all: should the run be killed without warning, what it leaves
// still refuses a quibex that does not run as root, which then shows the cannot-reach box as the
// hold meant; the next run removes it.
void PosixDownloaderSystem::holdListAsUnreachable(const std::u16string& listName,
                                                  std::chrono::milliseconds hold) {
  FreshFile file = createFresh(listName, 0);
  const FileDescriptor held = std::move(file.descriptor);
  OwnedName owned(std::move(file.name), held.get());
  const std::string name = fileName(listName);
  if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) raiseSaving("holding " + name, errno);
  if (const int error = owned.renameTo(name); error != 0) raiseSaving("holding " + name, error);
  std::this_thread::sleep_for(hold);
}

// A read-only list goes as any other: removing a name asks for the folder's permissions only.
void PosixDownloaderSystem::removeLeftoverList(const std::u16string& listName) {
  const std::string name = fileName(listName);
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) raiseSaving("removing " + name, errno);
  // Only the run that holds the folder's turn writes temporary lists, so every one found now is
  // a leftover. One that cannot be removed is never taken for the list, and stays.
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("."), ::closedir);
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (isTemporaryListName(listName, fileNameEncoding().decode(entry->d_name))) {
      ::unlink(entry->d_name);
    }
  }
}

bool PosixDownloaderSystem::waitUntilListTaken(const std::u16string& listName,
                                               std::chrono::milliseconds bound) {
  const std::string name = fileName(listName);
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  for (;;) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0 && errno == ENOENT) return true;
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(kLookEvery);
  }
}

}  // namespace quibex::downloader
