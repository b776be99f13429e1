// A program that loads the DLL named on its command line the way a program does that has not
// limited its DLL search: the Wine tests show with it that a DLL planted beside a program is
// loaded unless the program prevents it. Not part of the product.
#include "platform/win32/windows_api.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  return LoadLibraryW(argv[1]) != nullptr ? 0 : 1;
}
