// The one seam between the program and the operating system: everything the program asks of the
// system, and nothing more. Each operation that can fail raises PlatformFailure.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace quibex {

// Style values of the modal message box: the OK button with one icon.
enum class BoxStyle : int {
  Critical = 16,
  Information = 64,
};

// Window-show state of a started process; the downloader is shown minimized and active.
enum class ShowState : int {
  Minimized = 2,
};

// A file opened for sequential reading from its beginning.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // Reads up to buffer.size() bytes into buffer and returns how many were read; 0 only at the
  // end of the file. Raises 57 when the read fails, and 70 when another process has locked the
  // bytes to be read.
  virtual std::size_t read(std::span<char> buffer) = 0;

  // Closes the file. Raises 57 when the system reports a failure on closing.
  virtual void close() = 0;
};

// A repeating timer whose ticks arrive on the event-loop thread.
class Timer {
 public:
  virtual ~Timer() = default;

  // Switches the timer on or off. Switching it on starts a fresh interval: the first tick comes
  // one interval later.
  virtual void setEnabled(bool enabled) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The argument part of the command line: without the program's own name and the blanks after
  // it, everything else exactly as given, trailing blanks included.
  virtual std::u16string commandLineArguments() = 0;

  // Shows a modal box with the text, the title, one OK button and the style's icon; returns when
  // the user has closed it. The text may span lines with CR LF.
  virtual void showMessageBox(const std::u16string& text, const std::u16string& title,
                              BoxStyle style) = 0;

  // Starts a program from a command line in the current working directory, the bare program
  // name found by the system's usual search, and does not wait for it. Raises 53 when the
  // program is not found and 70 when starting it is refused.
  virtual void startProcess(const std::u16string& commandLine, ShowState showState) = 0;

  // True when the working directory holds an ordinary file of this name; a directory or a
  // hidden or system file does not count. Raises only when the directory cannot be searched.
  virtual bool ordinaryFileExists(const std::u16string& name) = 0;

  // Opens a file for sequential reading. Raises 53 when it does not exist and 70 when access is
  // refused, also while another process holds it without sharing.
  virtual std::unique_ptr<InputFile> openForReading(const std::u16string& name) = 0;

  // Turns text in the system's 8-bit code page into UTF-16. Bytes that are invalid in it become
  // U+FFFD; the bytes handed over always end on a character boundary.
  virtual std::u16string decodeCodePage(std::string_view bytes) = 0;

  // Deletes a file. Raises on failure; the caller decides whether that matters.
  virtual void deleteFile(const std::u16string& name) = 0;

  // Creates a timer, switched off, that calls onTick on the event-loop thread every interval
  // while it is on.
  virtual std::unique_ptr<Timer> createTimer(std::chrono::milliseconds interval,
                                             std::function<void()> onTick) = 0;

  // Runs the event loop: waits for ticks and dispatches them. It does not return; the program
  // leaves it through endProgram or a failure.
  [[noreturn]] virtual void runEventLoop() = 0;

  // Ends the program at once: no further events are handled, open files are closed by the
  // system, the exit status is 0.
  [[noreturn]] virtual void endProgram() = 0;
};

}  // namespace quibex
