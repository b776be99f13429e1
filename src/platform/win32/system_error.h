// Turning GetLastError codes into the program's numbered failures.
#pragma once

#include <string>

#include "platform/failure.h"
#include "platform/win32/windows_api.h"

namespace quibex {

// The one translation from a system error code to a failure number.
FailureNumber failureNumberOf(DWORD errorCode);

// The failure of a read that failed with errorCode: a device error whatever the system's reason,
// except for bytes that another process has locked, which are refused as failureNumberOf has it.
FailureNumber readFailureNumberOf(DWORD errorCode);

// Raises the failure that errorCode stands for, naming the operation that failed.
[[noreturn]] void raiseSystemFailure(const std::string& operation, DWORD errorCode);

// Raises the failure for the calling thread's last error.
[[noreturn]] void raiseLastError(const std::string& operation);

}  // namespace quibex
