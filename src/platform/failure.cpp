// The failure numbers' meanings and the failure type's description.
#include "platform/failure.h"

#include <utility>

namespace quibex {

const char* failureMeaning(int number) {
  switch (static_cast<FailureNumber>(number)) {
    case FailureNumber::Overflow: return "overflow";
    case FailureNumber::OutOfMemory: return "out of memory";
    case FailureNumber::InternalError: return "internal error";
    case FailureNumber::FileNotFound: return "file not found";
    case FailureNumber::DeviceIoError: return "device I/O error";
    case FailureNumber::InputPastEndOfFile: return "input past end of file";
    case FailureNumber::PermissionDenied: return "permission denied";
    case FailureNumber::PathFileAccessError: return "path/file access error";
  }
  return "unknown failure";
}

PlatformFailure::PlatformFailure(FailureNumber number, std::string operation, long systemCode)
    : number_(static_cast<int>(number)),
      operation_(std::move(operation)),
      systemCode_(systemCode),
      description_("failure " + std::to_string(number_) + " (" + failureMeaning(number_) + ") in " +
                   operation_ + ", system error " + std::to_string(systemCode)) {}

}  // namespace quibex
