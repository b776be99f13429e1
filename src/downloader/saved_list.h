// The file operations of the saving protocol, implemented once per system (posix/saved_list.cpp,
// win32/saved_list.cpp). Each raises FetchFailure(Saving, system code) when it fails.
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

// Removes a list that an earlier run left behind; no list is no failure.
void removeLeftoverList(const std::u16string& listName);

}  // namespace quibex::downloader
