// Preloaded into the program by the bad-input tests, for the two misfortunes of the list that a
// test cannot time from outside: the list vanishing between the existence test and the open,
// and a list that cannot be deleted (the tests run as root, for whom no permission stops it).
//   QUIBEX_PRELOAD_VANISH       opening "kez.csv" first moves it to "vanished.csv", so that the
//                               open finds nothing while the bytes are kept for comparing
//   QUIBEX_PRELOAD_UNDELETABLE  deleting "kez.csv" fails with EACCES
// Every other file goes through untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isList(const char* path) { return path != nullptr && std::strcmp(path, "kez.csv") == 0; }

bool asked(const char* name) { return std::getenv(name) != nullptr; }

using OpenFunction = int (*)(const char*, int, ...);

int openThrough(const char* name, const char* path, int flags, mode_t mode) {
  const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
  if (isList(path) && asked("QUIBEX_PRELOAD_VANISH")) std::rename(path, "vanished.csv");
  return real(path, flags, mode);
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openThrough("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openThrough("open64", path, flags, mode);
}

extern "C" int unlink(const char* path) {
  if (isList(path) && asked("QUIBEX_PRELOAD_UNDELETABLE")) {
    errno = EACCES;
    return -1;
  }
  const auto real = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "unlink"));
  return real(path);
}
