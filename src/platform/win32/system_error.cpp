// The GetLastError translation.
#include "platform/win32/system_error.h"

#include "platform/win32/system_error_table.h"

// Not every SDK's winerror.h names this code.
#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740
#endif

namespace quibex {

namespace {

// The table gives each code's number beside its name; here the system's headers confirm them.
#define QUIBEX_CHECK_WINDOWS_ERROR(name, code, failure) \
  static_assert((name) == (code), #name " is not the code that winerror.h gives it");
QUIBEX_WINDOWS_ERROR_TABLE(QUIBEX_CHECK_WINDOWS_ERROR)
#undef QUIBEX_CHECK_WINDOWS_ERROR

}  // namespace

FailureNumber failureNumberOf(DWORD errorCode) {
  for (const SystemErrorMapping& mapping : kWindowsErrorFailures) {
    if (static_cast<DWORD>(mapping.code) == errorCode) return mapping.failure;
  }
  return FailureNumber::InternalError;
}

FailureNumber readFailureNumberOf(DWORD errorCode) {
  return errorCode == ERROR_LOCK_VIOLATION ? failureNumberOf(errorCode)
                                           : FailureNumber::DeviceIoError;
}

void raiseSystemFailure(const std::string& operation, DWORD errorCode) {
  throw PlatformFailure(failureNumberOf(errorCode), operation, static_cast<long>(errorCode));
}

void raiseLastError(const std::string& operation) { raiseSystemFailure(operation, GetLastError()); }

}  // namespace quibex
