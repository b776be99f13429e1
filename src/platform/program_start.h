// Where each entry point hands over to the program once its platform stands.
#pragma once

#include "platform/platform.h"

namespace quibex {

// Starts the program on the platform: creates the hidden main window, raises its start-up event
// and runs the event loop, which the program leaves only through endProgram or a failure. The
// program defines it, so that an entry point makes its platform, calls this and reports what
// escapes, knowing nothing of the program's parts. (It is not marked [[noreturn]]: the compiler
// cannot see that of the event loop, a virtual call.)
void startProgram(Platform& platform);

}  // namespace quibex
