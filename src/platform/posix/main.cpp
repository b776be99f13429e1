// The program's entry point on POSIX systems.
#include "main_window/frm_main.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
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
