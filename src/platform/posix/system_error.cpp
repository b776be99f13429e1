// The errno translation table.
#include "platform/posix/system_error.h"

#include <cerrno>

namespace quibex {

FailureNumber failureNumberOf(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return FailureNumber::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return FailureNumber::PermissionDenied;
    case EISDIR:
    case ENOEXEC:
    case ENAMETOOLONG:
    case ELOOP:
      return FailureNumber::PathFileAccessError;
    case EIO:
      return FailureNumber::DeviceIoError;
    case ENOMEM:
      return FailureNumber::OutOfMemory;
    default:
      return FailureNumber::InternalError;
  }
}

void raiseSystemFailure(const char* operation, int errorNumber) {
  throw PlatformFailure(failureNumberOf(errorNumber), operation, errorNumber);
}

}  // namespace quibex
