// The file operations of the saving protocol, implemented once per system (posix/saved_list.cpp,
// win32/saved_list.cpp, and the folder's turn in posix/turn.cpp, win32/turn.cpp). Each raises
// FetchFailure(Saving, system code) when it fails.
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>

namespace quibex::downloader {

// A list being written under a temporary name in the current folder (hidden on Windows).
class TemporaryList {
 public:
  // Deletes the temporary file unless it was committed.
  virtual ~TemporaryList() = default;
  virtual void write(std::span<const char> bytes) = 0;
  // Flushes and closes the file, then renames it onto the list name in one step, so the list
  // name only ever names a whole list.
  virtual void commit() = 0;
};

std::unique_ptr<TemporaryList> createTemporaryList(const std::u16string& listName);

// Says that the site is out of reach in the way quibex reads it: the list name appears already
// held without sharing (Windows: share mode 0; POSIX: an exclusive flock taken before the name
// appears), stays held for `hold`, and is then gone.
void holdListAsUnreachable(const std::u16string& listName, std::chrono::milliseconds hold);

// Removes a list that an earlier run left behind, read-only or not, and the temporary lists of
// runs that were ended without a chance to remove them; no list is no failure. Raises when the
// list name cannot be removed (a folder of that name, no right to delete it).
void removeLeftoverList(const std::u16string& listName);

// Waits until the list name is gone (quibex deleted the list it read) or `bound` has passed;
// false when the name is still there.
bool waitUntilListTaken(const std::u16string& listName, std::chrono::milliseconds bound);

// The current folder's turn: while one downloader holds it, every other downloader started in the
// same folder waits. The system gives it up when the program ends in any way, so a run that was
// killed never keeps it.
class Turn {
 public:
  virtual ~Turn() = default;
};

// Waits for the turn for at most `bound`, then raises FetchFailure(Turn). A folder that cannot be
// locked at all (a file system without locks) gives a turn that holds nothing, so that a lone
// run there still gives its quibex an answer.
std::unique_ptr<Turn> takeTurn(std::chrono::milliseconds bound);

}  // namespace quibex::downloader
