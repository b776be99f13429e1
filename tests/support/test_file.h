// The one way the tests read a file whole: the programs' output, the files they wrote, the
// fixtures and the documents held to the code. Header-only, so that the Windows builds' test
// programs take it as the Linux build's do.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace quibex {

// The file's bytes, or nothing when it cannot be opened (missing, say); a test that expects the
// file compares the result with the bytes it wants, and a missing file fails that comparison.
inline std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quibex
