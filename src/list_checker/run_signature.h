// quibex-list --sign and --verify: the signature file beside a list, written and checked; and
// the public key that --verify and --fetch check a signature with.
#pragma once

#include <string>

#include "list_checker/checker_arguments.h"
#include "list_checker/checker_output.h"
#include "list_checker/checker_system.h"
#include "list_checker/list_check.h"

namespace quibex::checker {

// The reason why a command could not be carried out.
struct Refusal {
  std::u16string reason;
};

// The PEM text of the public keys in the file of this name, once it is known to hold P-256
// keys alone. Raises Refusal when the file cannot be read or holds none.
std::string publicKeyText(CheckerSystem& system, const std::u16string& name);

// --sign: writes LIST.sig, a block for each --key and with --keep the old file's unexpired
// blocks after them, and returns Clean; or Failed with the reason when it cannot.
ExitStatus runListSigning(const CheckerArguments& arguments, CheckerSystem& system,
                          CheckerOutput& output);

// --verify: Clean when a block of LIST.sig by one of the public keys holds for LIST and has not
// expired, Warnings when it expires within the days of --expiry-warning; otherwise Failed,
// naming the failure "signature" and what is wrong.
ExitStatus runListVerification(const CheckerArguments& arguments, CheckerSystem& system,
                               CheckerOutput& output);

}  // namespace quibex::checker
