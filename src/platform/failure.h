// The numbered failure that every platform operation raises, and the table of failure numbers.
#pragma once

#include <exception>
#include <new>
#include <string>

namespace quibex {

// The program's own failure numbers. 53 and 70 are the two the program reacts to; every other
// number is only shown to the user. Keep this table and the README's in step.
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

// A short English meaning of a failure number, for the uncaught-failure report.
const char* failureMeaning(int number);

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
