// The program's entry point on POSIX systems.
#include <clocale>

#include "main_window/frm_main.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  // The arguments and the list are in the user's character set, as the environment names it.
  std::setlocale(LC_CTYPE, "");
  try {
    quibex::PosixPlatform platform(argc, argv);
    quibex::frmMain form(platform);
    form.Form_Load();
    platform.runEventLoop();
  } catch (const quibex::PlatformFailure& failure) {
    quibex::reportUncaughtFailure(failure);
    return failure.number();
  }
}
