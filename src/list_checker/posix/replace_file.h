// Writing a file whole on POSIX systems, for quibex-list's --set, --remove and --sign.
#pragma once

#include <string>

namespace quibex {

// Writes bytes to a fresh file beside path (".<name>.<unique>.part"), flushes it to the disk and
// renames it onto path; a file already there keeps its permissions, a new one gets the umask's.
// Raises the failure of the system call that failed, with nothing left behind.
void replaceFile(const std::string& path, const std::string& bytes);

}  // namespace quibex
