// The checker proper: the records and warnings of a list, and what quibex would do with it.
#pragma once

#include <functional>
#include <string>

#include "list_checker/checker_arguments.h"
#include "list_checker/dry_run_platform.h"
#include "platform/platform.h"

namespace quibex {

struct CodePage {
  std::u16string name;  // as the checker names it in its output, such as "CP932"
  DryRunPlatform::Decoder decode;
};

// Exit statuses of the checker.
enum class CheckOutcome : int { Clean = 0, Warnings = 1, Unreadable = 2 };

// Checks the list that arguments name, opened through system and read in codePage; writes the
// report through writeLine, one line (without its line end) at a time. The list is never changed.
CheckOutcome CheckList(Platform& system, const CheckerArguments& arguments,
                       const CodePage& codePage,
                       const std::function<void(const std::u16string&)>& writeLine);

}  // namespace quibex
