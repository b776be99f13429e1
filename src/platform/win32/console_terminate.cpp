// What ends a console program of the project when std::terminate is called, defined for every
// such program in place of the C++ runtime's own handler.
//
// std::terminate comes only where no handler of the program can: an exception that is not a
// std::exception, or one raised while another is on its way out. The runtime's handler would name
// the exception's type, by way of its demangler, which is an eighth of the checker; this one
// writes one fixed line to standard error, in the bytes that every code page shows alike, and
// then ends the program as the runtime's handler does after its message, by abort(). It calls
// nothing that could raise or need memory, since the program is already failing.
#include <cstdlib>
#include <exception>

#include "platform/win32/windows_api.h"

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static const char kLine[] = "terminate called: a failure that the program does not handle\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
  std::abort();
}

}  // namespace __gnu_cxx
