// The errno translation.
#include "platform/posix/system_error.h"

#include "platform/posix/system_error_table.h"

namespace quibex {

// The first matching entry wins. ENOTDIR gives 53, and any errno value missing from the table
// gives 51.
FailureNumber failureNumberOf(int errorNumber) {
  for (const SystemErrorMapping& mapping : kErrnoFailures) {
    if (mapping.code == errorNumber) return mapping.failure;
  }
  return FailureNumber::InternalError;
}

// The raw errno is kept as the system code, so the report names both numbers.
void raiseSystemFailure(const char* operation, int errorNumber) {
  throw PlatformFailure(failureNumberOf(errorNumber), operation, errorNumber);
}

}  // namespace quibex
