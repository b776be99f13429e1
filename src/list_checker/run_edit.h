// quibex-list --set and --remove: the list written, and what its users will see once it is
// published.
#pragma once

#include "list_checker/checker_arguments.h"
#include "list_checker/code_pages.h"
#include "list_checker/run_checker.h"

namespace quibex {

// Edits the list that arguments name as their mode says and returns the exit status: 0 written,
// 1 written with warnings left in the list, 2 refused with the list unchanged.
int runListEdit(const CheckerArguments& arguments, const CodePages& codePages,
                CheckerSystem& system);

}  // namespace quibex
