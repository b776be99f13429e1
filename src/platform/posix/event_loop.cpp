// The timer, the event loop and the immediate end.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system_error.h"

namespace quibex {

namespace {

using Clock = std::chrono::steady_clock;

timespec toTimespec(Clock::time_point when) {
  const auto sinceEpoch = when.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

class PosixTimer : public Timer {
 public:
  PosixTimer(PosixPlatform& platform, std::chrono::milliseconds interval,
             std::function<void()> onTick)
      : platform_(platform), interval_(interval), onTick_(std::move(onTick)) {
    platform_.timers_.push_back(this);
  }
  ~PosixTimer() override { std::erase(platform_.timers_, this); }
  PosixTimer(const PosixTimer&) = delete;
  PosixTimer& operator=(const PosixTimer&) = delete;

  void setEnabled(bool enabled) override {
    enabled_ = enabled;
    if (enabled) deadline_ = Clock::now() + interval_;
  }

  bool enabled() const { return enabled_; }
  Clock::time_point deadline() const { return deadline_; }

  // Raises the tick and sets the next deadline. Ticks missed while a handler ran are not made
  // up: the next one is the first deadline still ahead, as with a Windows timer.
  void tick() {
    const Clock::time_point now = Clock::now();
    while (deadline_ <= now) deadline_ += interval_;
    onTick_();
  }

 private:
  PosixPlatform& platform_;
  std::chrono::milliseconds interval_;
  std::function<void()> onTick_;
  bool enabled_ = false;
  Clock::time_point deadline_{};
};

std::unique_ptr<Timer> PosixPlatform::createTimer(std::chrono::milliseconds interval,
                                                  std::function<void()> onTick) {
  return std::make_unique<PosixTimer>(*this, interval, std::move(onTick));
}

// The one thread sleeps on the monotonic clock until the earliest deadline of a timer that is
// on; with no timer on it sleeps until a signal ends the program. Nothing else wakes it.
void PosixPlatform::runEventLoop() {
  for (;;) {
    PosixTimer* next = nullptr;
    for (PosixTimer* timer : timers_) {
      if (timer->enabled() && (next == nullptr || timer->deadline() < next->deadline())) {
        next = timer;
      }
    }
    if (next == nullptr) {
      pause();
      continue;
    }
    const timespec deadline = toTimespec(next->deadline());
    const int error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    if (error == EINTR) continue;
    if (error != 0) raiseSystemFailure("waiting for the timer", error);
    next->tick();
  }
}

void PosixPlatform::endProgram() {
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace quibex
