// The checker from its command line to its exit status, the same on every system.
#pragma once

#include <string>
#include <vector>

#include "downloader/program_texts.h"
#include "list_checker/checker_system.h"

namespace quibex::checker {

// Runs the checker on the words after the program's name, on the system it is given, and returns
// its exit status (list_check.h). --fetch fetches from the address and within the limits of
// build's settings, the downloader's that the entry point was built with, which --version tells
// with build's version.
int runListChecker(const std::vector<std::u16string>& words, CheckerSystem& system,
                   const downloader::BuildDescription& build);

}  // namespace quibex::checker
