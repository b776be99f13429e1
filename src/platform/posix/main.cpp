// The program's entry point on POSIX systems.
#include <clocale>

#include "platform/posix/posix_platform.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  // The arguments and the list are in the user's character set, as the environment names it.
  std::setlocale(LC_CTYPE, "");
  try {
    quibex::PosixPlatform platform(argc, argv);
    quibex::startProgram(platform);
  } catch (const quibex::PlatformFailure& failure) {
    quibex::reportUncaughtFailure(failure);
    return failure.number();
  }
}
