// GoogleTest's hook for a platform's own parts. The toolchain has no std::mutex or
// std::condition_variable (src/platform/win32/critical_section.h says why), from which GoogleTest
// builds the Notification that its thread support needs; this one is a Windows event.
#pragma once

#include "platform/win32/windows_api.h"

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace testing::internal
