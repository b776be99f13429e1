// Looking up a failure number's name, and the failure type's description.
#include "platform/failure.h"

#include <utility>

namespace quibex {

// The search is linear over the table's eight entries. For example, 53 returns the "file not
// found" entry, and 52 returns null.
const FailureFacts* failureFacts(int number) {
  for (const FailureFacts& facts : kFailureTable) {
    if (static_cast<int>(facts.number) == number) return &facts;
  }
  return nullptr;
}

const char* failureName(int number) {
  const FailureFacts* facts = failureFacts(number);
  return facts != nullptr ? facts->name : "unknown failure";
}

// For example, a failure with systemCode 0 gets a description that ends in "system error 0", with
// the table's name between the number and the operation.
PlatformFailure::PlatformFailure(FailureNumber number, std::string operation, long systemCode)
    : number_(static_cast<int>(number)),
      operation_(std::move(operation)),
      systemCode_(systemCode),
      description_("failure " + std::to_string(number_) + " (" + failureName(number_) + ") in " +
                   operation_ + ", system error " + std::to_string(systemCode)) {}

}  // namespace quibex
