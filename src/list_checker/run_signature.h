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

// The PEM text of the public key in the file of this name, once it is known to hold a P-256
// key. Raises Refusal when the file cannot be read or holds none.
std::string publicKeyText(CheckerSystem& system, const std::u16string& name);

// --sign: writes LIST.sig and returns Clean, or Failed with the reason when it cannot.
ExitStatus runListSigning(const CheckerArguments& arguments, CheckerSystem& system,
                          CheckerOutput& output);

// --verify: Clean when LIST.sig holds for LIST and the public key and has not expired, Warnings
// when it expires within the days of --expiry-warning; otherwise Failed, naming the failure
// "signature" and what is wrong.
ExitStatus runListVerification(const CheckerArguments& arguments, CheckerSystem& system,
                               CheckerOutput& output);

}  // namespace quibex::checker
