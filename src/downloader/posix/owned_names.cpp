// The registry of owned names, and the thread that takes the ending signals.
#include "downloader/posix/owned_names.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace quibex::downloader {

namespace {

// Never destroyed: the signal thread may still use it while the program ends.
struct Registry {
  std::mutex lock;
  std::vector<OwnedName*> names;
};
Registry& registry() {
  static Registry* const made = new Registry;
  return *made;
}

// It keeps the lock, so that no name is made or handed over while the run ends.
void removeOwnedNames() {
  registry().lock.lock();
  for (OwnedName* name : registry().names) name->removeIfStillMine();
}

// A name held by a run without the folder's turn must stay for the quibex that wait, so it is
// not replaced, as Windows replaces no file that is held open. A held name is the one file of the
// protocol without any permissions (holdListAsUnreachable); any other file in the way is
// replaced. Returns 0, or the errno.
int renameUnlessHeld(const std::string& from, const std::string& to) {
  struct stat there {};
  if (::lstat(to.c_str(), &there) == 0 && S_ISREG(there.st_mode) && (there.st_mode & 07777) == 0) {
    return EEXIST;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

OwnedName::OwnedName(std::string name, int descriptor) : name_(std::move(name)) {
  struct stat status {};
  if (::fstat(descriptor, &status) == 0) {
    device_ = status.st_dev;
    inode_ = status.st_ino;
  } else {
    owned_ = false;  // nothing known to compare the name with: never removed
  }
  const std::lock_guard<std::mutex> guard(registry().lock);
  registry().names.push_back(this);
}

OwnedName::~OwnedName() {
  const std::lock_guard<std::mutex> guard(registry().lock);
  removeIfStillMine();
  std::vector<OwnedName*>& names = registry().names;
  names.erase(std::remove(names.begin(), names.end(), this), names.end());
}

int OwnedName::renameTo(const std::string& newName) {
  const std::lock_guard<std::mutex> guard(registry().lock);
  if (const int error = renameUnlessHeld(name_, newName); error != 0) return error;
  name_ = newName;
  return 0;
}

int OwnedName::handOver(const std::string& newName) {
  const std::lock_guard<std::mutex> guard(registry().lock);
  if (const int error = renameUnlessHeld(name_, newName); error != 0) return error;
  name_ = newName;
  owned_ = false;
  return 0;
}

void OwnedName::removeIfStillMine() {
  if (!owned_) return;
  struct stat status {};
  if (::lstat(name_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_) {
    ::unlink(name_.c_str());
  }
  owned_ = false;
}

void endRunOnSignals() {
  // A signal that was ignored when the run started (SIGHUP under nohup, SIGINT in a background
  // job of a shell without job control) stays ignored: whoever started the run asked for that.
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&ending, signal);
  }
  if (sigisemptyset(&ending)) return;
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  std::thread([ending] {
    int signal = 0;
    if (sigwait(&ending, &signal) != 0) return;
    removeOwnedNames();
    // The signal again, now with its default action and open to this thread alone.
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    pthread_kill(pthread_self(), signal);
    _exit(128 + signal);
  }).detach();
}

}  // namespace quibex::downloader
