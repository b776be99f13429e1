// Preloaded into the program by the bad-input tests, for misfortunes of the list that a test
// cannot bring about or time from outside: the list vanishing between the existence test and the
// open, a disk that fails while the list is read or closed, and a list that cannot be deleted
// (the tests run as root, for whom no permission stops it).
//   QUIBEX_PRELOAD_VANISH       opening "kez.csv" first moves it to "vanished.csv", so that the
//                               open finds nothing while the bytes are kept for comparing
//   QUIBEX_PRELOAD_READ_FAILS   reading the opened list fails with EIO
//   QUIBEX_PRELOAD_CLOSE_FAILS  closing the opened list closes it but reports EIO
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

// The descriptor of the open list, or -1.
int listDescriptor = -1;

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);

int openThrough(const char* name, const char* path, int flags, mode_t mode) {
  if (isList(path) && asked("QUIBEX_PRELOAD_VANISH")) std::rename(path, "vanished.csv");
  const int descriptor = real<OpenFunction>(name)(path, flags, mode);
  if (isList(path)) listDescriptor = descriptor;
  return descriptor;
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

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  if (descriptor >= 0 && descriptor == listDescriptor && asked("QUIBEX_PRELOAD_READ_FAILS")) {
    errno = EIO;
    return -1;
  }
  return real<ssize_t (*)(int, void*, size_t)>("read")(descriptor, buffer, size);
}

extern "C" int close(int descriptor) {
  const int result = real<int (*)(int)>("close")(descriptor);
  if (descriptor < 0 || descriptor != listDescriptor) return result;
  listDescriptor = -1;
  if (!asked("QUIBEX_PRELOAD_CLOSE_FAILS")) return result;
  errno = EIO;
  return -1;
}

extern "C" int unlink(const char* path) {
  if (isList(path) && asked("QUIBEX_PRELOAD_UNDELETABLE")) {
    errno = EACCES;
    return -1;
  }
  return real<int (*)(const char*)>("unlink")(path);
}
