// The objects of the saving protocol that the system hands out: a list being written, and the
// folder's turn.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>

#include "downloader/download_failure.h"

namespace quibex::downloader {

// A list being written under a temporary name in its folder (hidden on Windows).
class TemporaryList {
 public:
  // Deletes the temporary file unless it was committed.
  virtual ~TemporaryList() = default;
  virtual void write(std::span<const char> bytes) = 0;
  // Flushes and closes the file, then renames it onto the list name in one step, so the list
  // name only ever names a whole list. A name held by a run without the folder's turn is not
  // replaced: the rename then fails.
  virtual void commit() = 0;
};

// Why a file that a publisher hands over is left as it is rather than replaced.
enum class KeptFile {
  // The name is a symbolic link: replacing it would leave its target with the old bytes, and
  // writing through it would write into another folder than the one named.
  SymbolicLink,
  // The file is read-only: the read-only attribute on Windows; on POSIX no write permission for
  // the one who runs the program, or none for anyone (which root, too, takes as read-only).
  ReadOnly,
  // The file belongs to an owner or group that the one who runs the program cannot give the new
  // file: replacing it would hand the publisher's file to someone else.
  OwnerNotKept,
};

// Raised by createReplacement before the file is touched: a saving failure with its reason, and
// the system's own code of the check that found it (0 when looking at the name was enough).
class ReplacementRefused : public DownloaderError {
 public:
  ReplacementRefused(KeptFile reason, long systemCode, std::string detail)
      : DownloaderError(DownloadFailure::Saving, systemCode, std::move(detail)), reason_(reason) {}
  KeptFile reason() const noexcept { return reason_; }

 private:
  KeptFile reason_;
};

// The current folder's turn, held while this object lives: while one downloader holds it, every
// other downloader started in the same folder waits.
class Turn {
 public:
  virtual ~Turn() = default;
};

// What a request for the folder's turn ended with. The system only says which and with which code
// of its own; the run tells the user.
enum class TurnOutcome {
  Taken,
  // The bound passed while another process kept the turn.
  WaitedPastBound,
  // The folder cannot be locked at all (a file system without locks, no way to name it): the
  // run goes on without a turn, so that a lone run there still answers its quibex.
  NoTurnHere,
};

struct TurnAnswer {
  TurnOutcome outcome = TurnOutcome::Taken;
  long systemCode = 0;         // the system's own code of what kept the turn from being taken
  std::unique_ptr<Turn> turn;  // held while it lives; none unless Taken
};

}  // namespace quibex::downloader
