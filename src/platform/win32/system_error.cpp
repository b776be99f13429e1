// The GetLastError translation table.
#include "platform/win32/system_error.h"

namespace quibex {

namespace {

// A program whose manifest asks for administrator rights cannot be started by an ordinary
// CreateProcessW; not every SDK's winerror.h names this code.
constexpr DWORD kElevationRequired = 740;

}  // namespace

FailureNumber failureNumberOf(DWORD errorCode) {
  switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FailureNumber::FileNotFound;
    // A file that another process holds without sharing, or whose bytes it has locked, is
    // refused just as a file without read permission is.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case kElevationRequired:
      return FailureNumber::PermissionDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return FailureNumber::PathFileAccessError;
    case ERROR_HANDLE_EOF:
      return FailureNumber::InputPastEndOfFile;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
    case ERROR_IO_DEVICE:
      return FailureNumber::DeviceIoError;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return FailureNumber::OutOfMemory;
    default:
      return FailureNumber::InternalError;
  }
}

void raiseSystemFailure(const std::string& operation, DWORD errorCode) {
  throw PlatformFailure(failureNumberOf(errorCode), operation, static_cast<long>(errorCode));
}

void raiseLastError(const std::string& operation) { raiseSystemFailure(operation, GetLastError()); }

}  // namespace quibex
