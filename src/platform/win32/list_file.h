// Opening the version list for reading, as a unit of its own: quibex's platform opens the list
// with it, and so does the list checker, which needs no window, timer or process.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace quibex {

// Opens the file as openForReading does (platform.h): raises 53 when it does not exist, 70 when
// access is refused or another process holds it without sharing, and 75 when it is no disk file.
std::unique_ptr<InputFile> openListFile(const std::u16string& name);

}  // namespace quibex
