// The hidden main window: start-up, command line, downloader start and the list poll.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace quibex {

// The program's only window. It is never shown; startProgram creates it and raises Form_Load
// once, and the platform then raises tmrMain_Timer on every tick of tmrMain while the timer is on.
class frmMain {
 public:
  explicit frmMain(Platform& platform);

  // Reads the command line, answers a help word or rejects bad arguments (ending the program
  // either way), keeps App_ID and App_Ver, starts the downloader and switches tmrMain on.
  void Form_Load();

  // Waits for the version list: when it exists, runs the check, switches tmrMain off and ends
  // the program.
  void tmrMain_Timer();

 private:
  Platform& platform_;
  std::u16string App_ID;
  std::u16string App_Ver;
  std::unique_ptr<Timer> tmrMain;
  // On Windows a modal box keeps dispatching timer messages, so a tick can arrive while the
  // check is still showing its box; the check is made once per run, and a tick after it does
  // nothing.
  bool checkMade_ = false;
};

}  // namespace quibex
