// Turning errno values into the program's numbered failures.
#pragma once

#include "platform/failure.h"

namespace quibex {

// The one translation from errno to a failure number.
FailureNumber failureNumberOf(int errorNumber);

// Raises the failure that errorNumber stands for, naming the operation that failed.
[[noreturn]] void raiseSystemFailure(const char* operation, int errorNumber);

}  // namespace quibex
