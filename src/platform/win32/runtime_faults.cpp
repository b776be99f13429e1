// The C++ runtime's throwing helpers, defined for every Windows program of the project.
//
// The runtime keeps all of these helpers in one object, and linking it brings in the standard
// exception classes' constructors and the copy-on-write strings that they hold: tens of KiB in
// each program, a third of quibex.exe. Running out of memory still raises std::bad_alloc, which
// the programs turn into their failure for it, and the exceptions that carry no message
// (std::bad_cast, std::bad_typeid) are raised as they are; std::bad_function_call has a small
// object of its own in the runtime, which is left to it. Every other helper reports a fault in
// the program itself (a length beyond what a string can hold, a position past its end); it
// raises a std::exception with the runtime's own message, which the handlers of std::exception
// report as before, and which ends quibex.exe, which has no such handler, by std::terminate as
// before. No part of the project catches the narrower standard classes that carry a message.
// Should a part of the runtime need a helper that is missing here, the runtime's object comes
// back and the link fails on the helpers defined twice.
#include <bits/functexcept.h>

#include <exception>
#include <new>
#include <typeinfo>

namespace {

class RuntimeFault : public std::exception {
 public:
  explicit RuntimeFault(const char* what) : what_(what) {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }

void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* what) { throw RuntimeFault(what); }
void __throw_domain_error(const char* what) { throw RuntimeFault(what); }
void __throw_invalid_argument(const char* what) { throw RuntimeFault(what); }
void __throw_length_error(const char* what) { throw RuntimeFault(what); }
void __throw_out_of_range(const char* what) { throw RuntimeFault(what); }
// The message's pattern, without the numbers that the runtime would put into it.
void __throw_out_of_range_fmt(const char* what, ...) { throw RuntimeFault(what); }
void __throw_runtime_error(const char* what) { throw RuntimeFault(what); }
void __throw_range_error(const char* what) { throw RuntimeFault(what); }
void __throw_overflow_error(const char* what) { throw RuntimeFault(what); }
void __throw_underflow_error(const char* what) { throw RuntimeFault(what); }

}  // namespace std
