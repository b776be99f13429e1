// quibex-list --sign and --verify: the signature file beside a list, written and checked.
#pragma once

#include "list_checker/checker_arguments.h"
#include "list_checker/run_checker.h"

namespace quibex {

// --sign: writes LIST.sig and returns 0, or 2 with the reason when it cannot.
int runListSigning(const CheckerArguments& arguments, CheckerSystem& system);

// --verify: 0 when LIST.sig holds for LIST and the public key and has not expired; otherwise 2,
// naming the failure "signature" and what is wrong.
int runListVerification(const CheckerArguments& arguments, CheckerSystem& system);

}  // namespace quibex
