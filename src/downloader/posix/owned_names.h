// The names that a run makes in the folder and removes again, also when a signal ends the run.
#pragma once

#include <sys/types.h>

#include <string>

namespace quibex::downloader {

// A name that this run made for a file it holds open. The name is removed when this is destroyed,
// or when a signal ends the run meanwhile (endRunOnSignals), but only while it still names that
// file: a name that another run's file has taken since is left alone.
class OwnedName {
 public:
  OwnedName(std::string name, int descriptor);
  ~OwnedName();
  OwnedName(const OwnedName&) = delete;
  OwnedName& operator=(const OwnedName&) = delete;

  const std::string& name() const { return name_; }
  // Renames the file, never onto another run's held name (EEXIST); the new name is the owned one
  // from then on. Returns 0, or the errno.
  int renameTo(const std::string& newName);
  // Renames the file as renameTo does and gives it up: a saved list stays for quibex. Returns 0,
  // or the errno.
  int handOver(const std::string& newName);
  // Removes the name now if it still names the file, and gives it up. The registry's lock is
  // held by the caller.
  void removeIfStillMine();

 private:
  std::string name_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool owned_ = true;
};

// From now on SIGTERM, SIGINT and SIGHUP, each unless it was ignored when the program started,
// end the run as its own end would, with every owned name removed (the temporary list; the held
// name, which also releases it), and then as the signal does, so that whoever started the run
// sees which signal ended it. Call it first in main, before any other thread exists: the signals
// are blocked in every thread and taken by one of its own.
void endRunOnSignals();

}  // namespace quibex::downloader
