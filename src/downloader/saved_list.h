// The objects of the saving protocol that the system hands out: a list being written, and the
// folder's turn.
#pragma once

#include <span>

namespace quibex::downloader {

// A list being written under a temporary name in its folder (hidden on Windows).
class TemporaryList {
 public:
  // Deletes the temporary file unless it was committed.
  virtual ~TemporaryList() = default;
  virtual void write(std::span<const char> bytes) = 0;
  // Flushes and closes the file, then renames it onto the list name in one step, so the list
  // name only ever names a whole list.
  virtual void commit() = 0;
};

// The current folder's turn, held while this object lives: while one downloader holds it, every
// other downloader started in the same folder waits.
class Turn {
 public:
  virtual ~Turn() = default;
};

}  // namespace quibex::downloader
