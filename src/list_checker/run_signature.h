// quibex-list --sign and --verify: the signature file beside a list, written and checked.
#pragma once

#include "list_checker/checker_arguments.h"
#include "list_checker/checker_output.h"
#include "list_checker/checker_system.h"
#include "list_checker/list_check.h"

namespace quibex::checker {

// --sign: writes LIST.sig, a block for each --key and with --keep the old file's unexpired
// blocks after them, and returns Clean; or Failed with the reason when it cannot.
ExitStatus runListSigning(const CheckerArguments& arguments, CheckerSystem& system,
                          CheckerOutput& output);

// --verify: Clean when a block of LIST.sig by one of the public keys holds for LIST and has not
// expired; otherwise Failed, naming the failure "signature" and what is wrong.
ExitStatus runListVerification(const CheckerArguments& arguments, CheckerSystem& system,
                               CheckerOutput& output);

}  // namespace quibex::checker
