// The platform on POSIX systems: this machine's stand-in for Windows, for running and testing
// the program on Linux.
#pragma once

#include <chrono>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/text_encoding.h"

namespace quibex {

class PosixTimer;

class PosixPlatform : public Platform {
 public:
  // Takes the program's arguments as the shell split them and the character set of LC_CTYPE,
  // which the entry point sets from the environment first. Ignores SIGCHLD for the whole
  // process, so that the downloader, which is never waited for, leaves no zombie behind when it
  // ends; a process that makes a platform and waits for children of its own must set SIGCHLD
  // back first.
  PosixPlatform(int argc, char** argv);

  std::u16string commandLineArguments() override;
  void showMessageBox(const std::u16string& text, const std::u16string& title,
                      BoxStyle style) override;
  void startProcess(const std::u16string& commandLine, ShowState showState) override;
  bool ordinaryFileExists(const std::u16string& name) override;
  std::unique_ptr<InputFile> openForReading(const std::u16string& name) override;
  std::u16string decodeCodePage(std::string_view bytes) override;
  void deleteFile(const std::u16string& name) override;
  std::unique_ptr<Timer> createTimer(std::chrono::milliseconds interval,
                                     std::function<void()> onTick) override;
  [[noreturn]] void runEventLoop() override;
  [[noreturn]] void endProgram() override;

 private:
  friend class PosixTimer;

  std::vector<char*> arguments_;
  LocaleEncoding encoding_;
  std::vector<PosixTimer*> timers_;
};

// Reports a failure that no handler caught: one line on standard error.
void reportUncaughtFailure(const PlatformFailure& failure);

}  // namespace quibex
