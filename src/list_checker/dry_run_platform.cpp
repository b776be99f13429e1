// The checker's stand-in for the system around quibex's check.
#include "list_checker/dry_run_platform.h"

#include <utility>

namespace quibex {

namespace {

// Raises PlatformFailure with InternalError and the operation named. Being noreturn lets the
// overrides below that return values end without a return.
[[noreturn]] void raiseNotInADryRun(const char* operation) {
  throw PlatformFailure(FailureNumber::InternalError,
                        std::string(operation) + ", which the list checker does not do", 0);
}

}  // namespace

DryRunPlatform::DryRunPlatform(ListSource source, Decoder decode)
    : source_(std::move(source)), decode_(std::move(decode)) {}

// The name is ignored: each call opens the source again, so every list the check reads is the
// publisher's file.
std::unique_ptr<InputFile> DryRunPlatform::openForReading(const std::u16string& /*name*/) {
  return source_.open();
}

std::u16string DryRunPlatform::decodeCodePage(std::string_view bytes) { return decode_(bytes); }

// Boxes are kept in the order shown, for the checker to read through boxes() afterwards.
void DryRunPlatform::showMessageBox(const std::u16string& text, const std::u16string& title,
                                    BoxStyle style) {
  boxes_.push_back({text, title, style});
}

// Only sets the flag; a second call leaves it true.
void DryRunPlatform::deleteFile(const std::u16string& /*name*/) { deleted_ = true; }

// These six operations throw rather than reach the system.
std::u16string DryRunPlatform::commandLineArguments() {
  raiseNotInADryRun("reading the command line");
}

void DryRunPlatform::startProcess(const std::u16string& /*commandLine*/, ShowState /*state*/) {
  raiseNotInADryRun("starting a program");
}

bool DryRunPlatform::ordinaryFileExists(const std::u16string& /*name*/) {
  raiseNotInADryRun("looking for a file");
}

std::unique_ptr<Timer> DryRunPlatform::createTimer(std::chrono::milliseconds /*interval*/,
                                                   std::function<void()> /*onTick*/) {
  raiseNotInADryRun("creating a timer");
}

void DryRunPlatform::runEventLoop() { raiseNotInADryRun("waiting for events"); }

void DryRunPlatform::endProgram() { raiseNotInADryRun("ending the program"); }

}  // namespace quibex
