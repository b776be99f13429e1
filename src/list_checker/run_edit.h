// quibex-list --set and --remove: the list written, and what its users will see once it is
// published.
#pragma once

#include "list_checker/checker_arguments.h"
#include "list_checker/checker_output.h"
#include "list_checker/checker_system.h"
#include "list_checker/code_pages.h"
#include "list_checker/list_check.h"

namespace quibex::checker {

// Edits the list that arguments name as their mode says: Clean or Warnings (left in the list)
// once it is written, Failed when the edit is refused with the list unchanged.
ExitStatus runListEdit(const CheckerArguments& arguments, const CodePages& codePages,
                       CheckerSystem& system, CheckerOutput& output);

}  // namespace quibex::checker
