// The POSIX platform's set-up and its uncaught-failure report.
#include "platform/posix/posix_platform.h"

#include <signal.h>

#include <clocale>
#include <cstdio>

namespace quibex {

PosixPlatform::PosixPlatform(int argc, char** argv)
    : arguments_(argv, argv + argc), encoding_((std::setlocale(LC_CTYPE, ""), LocaleEncoding())) {
  signal(SIGCHLD, SIG_IGN);
}

void reportUncaughtFailure(const PlatformFailure& failure) {
  std::fflush(stdout);
  std::fprintf(stderr, "quibex: %s\n", failure.what());
}

}  // namespace quibex
