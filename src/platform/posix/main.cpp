// The program's entry point on POSIX systems.
#include "platform/posix/posix_platform.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  try {
    quibex::PosixPlatform platform(argc, argv);
    quibex::startProgram(platform);
  } catch (const quibex::PlatformFailure& failure) {
    quibex::reportUncaughtFailure(failure);
    return failure.number();
  }
}
