// quibex-list --sign and --verify: the signature file beside a list, written and checked.
#pragma once

#include "list_checker/checker_arguments.h"
#include "list_checker/checker_output.h"
#include "list_checker/checker_system.h"
#include "list_checker/list_check.h"

namespace quibex::checker {

// --sign: writes LIST.sig and returns Clean, or Failed with the reason when it cannot.
ExitStatus runListSigning(const CheckerArguments& arguments, CheckerSystem& system,
                          CheckerOutput& output);

// --verify: Clean when LIST.sig holds for LIST and the public key and has not expired; otherwise
// Failed, naming the failure "signature" and what is wrong.
ExitStatus runListVerification(const CheckerArguments& arguments, CheckerSystem& system,
                               CheckerOutput& output);

}  // namespace quibex::checker
