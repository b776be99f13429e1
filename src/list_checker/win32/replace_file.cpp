// A temporary file in the target's folder, moved onto it, so the name never names half a file.
#include "list_checker/win32/replace_file.h"

#include <algorithm>

#include "platform/win32/handles.h"
#include "platform/win32/system_error.h"
#include "platform/win32/text_encoding.h"
#include "text_util/ascii_text.h"

namespace quibex {

namespace {

// The name after the last backslash, slash or colon gets a dot before it, then the process id and
// the attempt number. Example: "C:\lists\app.txt", process 1234, attempt 2 gives
// "C:\lists\.app.txt.1234-2.part".
std::wstring temporaryBeside(const std::wstring& path, unsigned attempt) {
  const std::size_t slash = path.find_last_of(L"\\/:");
  const std::size_t nameAt = slash == std::wstring::npos ? 0 : slash + 1;
  return path.substr(0, nameAt) + L"." + path.substr(nameAt) + L"." +
         toWide(decimal(GetCurrentProcessId())) + L"-" + toWide(decimal(attempt)) + L".part";
}

}  // namespace

void replaceFile(const std::u16string& path, const std::string& bytes) {
  const std::wstring target = toWide(path);
  std::wstring temporary;
  FileHandle file;
  for (unsigned attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    temporary = temporaryBeside(target, attempt);
    file = FileHandle(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS) {
      raiseLastError("creating the file beside the list");
    }
  }
  if (!file.valid()) raiseSystemFailure("creating the file beside the list", ERROR_FILE_EXISTS);
  // The error is read before close and DeleteFileW, which could change it. The temporary file is
  // removed before the failure is raised.
  const auto fail = [&](const char* operation) {
    const DWORD error = GetLastError();
    file.close();
    DeleteFileW(temporary.c_str());
    raiseSystemFailure(operation, error);
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD count = 0;
    // Chunks of at most 1 MiB keep each count within a DWORD. WriteFile may write fewer bytes, so
    // written grows by count.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
    if (!WriteFile(file.get(), bytes.data() + written, chunk, &count, nullptr)) {
      fail("writing the list");
    }
    written += count;
  }
  // The file is flushed and closed before the move, so that the name takes the complete bytes.
  // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
  if (!FlushFileBuffers(file.get())) fail("flushing the list");
  if (!file.close()) fail("closing the list");
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail("renaming onto the list");
  }
}

}  // namespace quibex
