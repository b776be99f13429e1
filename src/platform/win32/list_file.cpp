// Opening and reading the version list.
#include "platform/win32/list_file.h"

#include <algorithm>

#include "platform/win32/handles.h"
#include "platform/win32/system_error.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_platform.h"

namespace quibex {

namespace {

// ReadFile counts in DWORD; the reader's blocks are far smaller than that.
constexpr std::size_t kLargestRead = 1u << 30;

class Win32InputFile : public InputFile {
 public:
  explicit Win32InputFile(FileHandle file) : file_(std::move(file)) {}

  std::size_t read(std::span<char> buffer) override {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(buffer.size(), kLargestRead));
    if (ReadFile(file_.get(), buffer.data(), wanted, &got, nullptr) == 0) {
      const DWORD error = GetLastError();
      throw PlatformFailure(readFailureNumberOf(error), "reading the version list",
                            static_cast<long>(error));
    }
    return got;
  }

  void close() override {
    if (!file_.close()) {
      throw PlatformFailure(FailureNumber::DeviceIoError, "closing the version list",
                            static_cast<long>(GetLastError()));
    }
  }

 private:
  FileHandle file_;
};

}  // namespace

// The list is shared for reading and writing, so that a downloader that shares the file can go
// on writing while it is read; a downloader that holds it without sharing makes the open fail
// with a sharing violation, which is refused access (70). Deletion is not shared: the program
// deletes the list itself, once it has closed it.
//
// The name may lead elsewhere than to a file on a disk: a link to a device, a named pipe, a
// console. Such a thing may never come to an end, or may block, so what was opened is checked
// before a byte is read, and anything but a disk file is an entry that is no ordinary file (75).
// GetFileType sets the last error only when it answers FILE_TYPE_UNKNOWN, so it is cleared
// first: the report then carries the system's reason when the type could not be told, and 0
// when the system failed in nothing.
std::unique_ptr<InputFile> openListFile(const std::u16string& name) {
  const std::wstring wideName = toWide(name);
  FileHandle file(CreateFileW(wideName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) raiseLastError("opening the version list");
  SetLastError(NO_ERROR);
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    throw PlatformFailure(FailureNumber::PathFileAccessError,
                          "opening the version list, which is no disk file",
                          static_cast<long>(GetLastError()));
  }
  return std::make_unique<Win32InputFile>(std::move(file));
}

std::unique_ptr<InputFile> Win32Platform::openForReading(const std::u16string& name) {
  return openListFile(name);
}

}  // namespace quibex
