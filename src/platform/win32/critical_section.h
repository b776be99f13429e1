// A lock between the threads of one process, and its holding for a scope.
#pragma once

#include "platform/win32/windows_api.h"

namespace quibex {

// The system's critical section, since the program has no std::mutex: MinGW-w64's libstdc++ for
// Windows threads (the compilers' win32 flavour, which the toolchain's plain g++ names) is built
// without it.
class CriticalSection {
 public:
  CriticalSection() { InitializeCriticalSection(&section_); }
  ~CriticalSection() { DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Holds the lock from its making to the end of its scope.
  class Held {
   public:
    explicit Held(CriticalSection& lock) : lock_(lock) { EnterCriticalSection(&lock_.section_); }
    ~Held() { LeaveCriticalSection(&lock_.section_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    CriticalSection& lock_;
  };

 private:
  CRITICAL_SECTION section_;
};

}  // namespace quibex
