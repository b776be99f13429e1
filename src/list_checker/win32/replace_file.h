// Writing a file whole on Windows, for quibex-list.exe's --set, --remove and --sign.
#pragma once

#include <string>

namespace quibex {

// Writes bytes to a fresh file beside path (".<name>.<unique>.part"), flushes it to the disk and
// moves it onto path in one step (MoveFileExW, replacing). Raises the failure of the call that
// failed, with nothing left behind.
void replaceFile(const std::u16string& path, const std::string& bytes);

}  // namespace quibex
