// A list kept in memory instead of a temporary file, for a fetch whose bytes are checked rather
// than saved: the list's signature, and the checker's --fetch.
#pragma once

#include <span>
#include <string>

#include "downloader/saved_list.h"

namespace quibex::downloader {

class MemoryTemporaryList : public TemporaryList {
 public:
  void write(std::span<const char> bytes) override { bytes_.append(bytes.begin(), bytes.end()); }
  void commit() override {}
  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace quibex::downloader
