// The timers, the message loop and the immediate end.
#include <algorithm>
#include <utility>

#include "platform/win32/system_error.h"
#include "platform/win32/win32_platform.h"

namespace quibex {

// A window timer of the hidden main window: SetTimer starts it and starts it afresh, KillTimer
// stops it, and each tick arrives as WM_TIMER on the thread that runs the message loop, also
// while a message box's own loop is running.
class Win32Timer : public Timer {
 public:
  Win32Timer(Win32Platform& platform, std::chrono::milliseconds interval,
             std::function<void()> onTick)
      : platform_(platform),
        id_(++platform.lastTimerId_),
        interval_(static_cast<UINT>(std::clamp<std::chrono::milliseconds::rep>(
            interval.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM))),
        onTick_(std::move(onTick)) {
    platform_.timers_.push_back(this);
  }
  ~Win32Timer() override {
    if (enabled_ && platform_.window_ != nullptr) KillTimer(platform_.window_, id_);
    std::erase(platform_.timers_, this);
  }
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

  void setEnabled(bool enabled) override {
    if (enabled) {
      if (SetTimer(platform_.window_, id_, interval_, nullptr) == 0) {
        raiseLastError("starting the timer");
      }
    } else if (enabled_) {
      KillTimer(platform_.window_, id_);
    }
    enabled_ = enabled;
  }

  UINT_PTR id() const { return id_; }

  // A WM_TIMER already queued when the timer was switched off is dropped.
  void tick() {
    if (enabled_) onTick_();
  }

 private:
  Win32Platform& platform_;
  UINT_PTR id_;
  UINT interval_;
  std::function<void()> onTick_;
  bool enabled_ = false;
};

std::unique_ptr<Timer> Win32Platform::createTimer(std::chrono::milliseconds interval,
                                                  std::function<void()> onTick) {
  return std::make_unique<Win32Timer>(*this, interval, std::move(onTick));
}

// A tick runs the program's handler from inside the window procedure, below the system's
// DispatchMessageW. An exception must not cross those frames (the system may swallow it, or the
// unwinder may not get through them), so a failure that the handler does not catch is reported
// and ends the program here, as it would at the entry point. The window goes first, and its
// timers with it: the report's own message loop would otherwise go on raising ticks, and a tick
// that fails again would stack a second report on the first.
void Win32Platform::dispatchTick(UINT_PTR timerId) noexcept {
  try {
    for (Win32Timer* timer : timers_) {
      if (timer->id() == timerId) {
        timer->tick();
        return;
      }
    }
  } catch (const PlatformFailure& failure) {
    DestroyWindow(std::exchange(window_, nullptr));
    reportUncaughtFailure(failure);
    ExitProcess(static_cast<UINT>(failure.number()));
  }
}

void Win32Platform::runEventLoop() {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) endProgram();
    if (got == -1) raiseLastError("waiting for messages");
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Platform::endProgram() { ExitProcess(0); }

}  // namespace quibex
