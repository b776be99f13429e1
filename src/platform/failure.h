// The numbered failure that every platform operation raises, and the table of failure numbers.
#pragma once

#include <array>
#include <exception>
#include <new>
#include <string>

namespace quibex {

// The program's own failure numbers. 53 and 70 are the two the program reacts to; every other
// number is only shown to the user.
enum class FailureNumber : int {
  Overflow = 6,
  OutOfMemory = 7,
  InternalError = 51,
  FileNotFound = 53,
  DeviceIoError = 57,
  InputPastEndOfFile = 62,
  PermissionDenied = 70,
  PathFileAccessError = 75,
};

// What a failure number stands for: the short name that reports print beside the number, and what
// it means for this program.
struct FailureFacts {
  FailureNumber number;
  const char* name;
  const char* meaning;
};

// Every failure number the program raises. The reports print the names; docs/platform.md and
// the publishers' guide show the table as "name: meaning", and a test holds them to it.
inline constexpr std::array<FailureFacts, 8> kFailureTable = {{
    {FailureNumber::Overflow, "overflow",
     "the application's version in the list is longer than 1,024 code units"},
    {FailureNumber::OutOfMemory, "out of memory",
     "the system cannot give an operation the memory it needs"},
    {FailureNumber::InternalError, "internal error", "any other failure of the system"},
    {FailureNumber::FileNotFound, "file not found", "the list, or the downloader"},
    {FailureNumber::DeviceIoError, "device I/O error", "reading or closing the list failed"},
    {FailureNumber::InputPastEndOfFile, "input past end of file",
     "the list ends where an item is due"},
    {FailureNumber::PermissionDenied, "permission denied",
     "the list is held by another process, or may not be read; the downloader may not be run"},
    {FailureNumber::PathFileAccessError, "path/file access error",
     "an entry that is no ordinary file, or a downloader that is no program"},
}};

// The table's entry for a failure number; null for a number outside the table.
const FailureFacts* failureFacts(int number);

// The short name of a failure number, as the table gives it; "unknown failure" for a number
// outside the table.
const char* failureName(int number);

// One system error code that stands for a failure number other than 51, named as the system's
// headers name it. Each backend holds a table of these; any code not in it is 51.
struct SystemErrorMapping {
  const char* name;
  long code;
  FailureNumber failure;
};

// Raised by a platform operation that failed. It carries the program's failure number, the
// operation that failed and the system's own error code (errno, GetLastError), so that the report
// of an uncaught failure can name all three.
class PlatformFailure : public std::exception {
 public:
  PlatformFailure(FailureNumber number, std::string operation, long systemCode);

  int number() const noexcept { return number_; }
  const std::string& operation() const noexcept { return operation_; }
  long systemCode() const noexcept { return systemCode_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int number_;
  std::string operation_;
  long systemCode_;
  std::string description_;
};

// Runs work and turns a failed allocation in it into failure 7, so that running out of memory is
// reported with its number like any other failure of the operation.
template <typename Work>
decltype(auto) withOutOfMemoryFailure(const char* operation, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    throw PlatformFailure(FailureNumber::OutOfMemory, operation, 0);
  }
}

}  // namespace quibex
