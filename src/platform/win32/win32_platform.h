// The platform on Windows: the Win32 API, wide functions throughout.
#pragma once

#include <chrono>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace quibex {

class Win32Timer;

class Win32Platform : public Platform {
 public:
  // Registers the main window's class and creates the window, hidden. It is never shown: it is
  // there to own the timers and to receive their messages.
  explicit Win32Platform(HINSTANCE instance);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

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
  friend class Win32Timer;

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam);
  void dispatchTick(UINT_PTR timerId) noexcept;

  HINSTANCE instance_;
  HWND window_ = nullptr;
  std::vector<Win32Timer*> timers_;
  UINT_PTR lastTimerId_ = 0;
};

// Reports a failure that no handler caught: a critical box titled "quibex" with the failure's
// number, its meaning, the operation and the system's error code.
void reportUncaughtFailure(const PlatformFailure& failure);

}  // namespace quibex
