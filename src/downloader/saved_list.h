// The objects of the saving protocol that the system hands out: a list being written, and the
// folder's turn.
#pragma once

#include <memory>
#include <span>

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
