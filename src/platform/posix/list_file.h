// Opening the version list for reading, as a unit of its own: quibex's platform opens the list
// with it, and so does the list checker, which needs nothing else of the platform.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace quibex {

// Opens the file named by path, in the system's own bytes, as openForReading does (platform.h):
// raises 53 when it does not exist, 70 when access is refused or another process holds it under
// an exclusive lock, and 75 when it is no regular file.
std::unique_ptr<InputFile> openListFile(const std::string& path);

}  // namespace quibex
