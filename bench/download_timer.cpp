// Times one fetch for the download figure, the same way for the downloader and for curl: the
// command is started from here, and its end is seen the moment it happens, without polling.
//   download_timer [--named NAME --take TAKEN] -- COMMAND [ARGUMENT...]
// Prints the microseconds from just before the start to the end and exits 0, or exits 1 if the
// command failed. The end is the command's exit, or with --named the moment NAME is created in or
// renamed into the current folder (seen by inotify); NAME is then renamed to TAKEN, as quibex
// takes the list, and the command must still end well. The downloader's list is whole once it
// has its name, but the downloader itself only ends once quibex has taken it, so its exit would
// time its wait for quibex, not its fetch.
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

extern char** environ;

namespace {

long long monotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}

int fail(const char* what) {
  std::fprintf(stderr, "download_timer: %s: %s\n", what, std::strerror(errno));
  return 1;
}

// Whether the events read from the watch name NAME.
bool namesIn(const char* events, ssize_t length, std::string_view name) {
  for (ssize_t at = 0; at < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    if (event->len > 0 && std::string_view(event->name) == name) return true;
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  return false;
}

bool endedWell(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string named;
  std::string taken;
  int first = 1;
  for (; first < argc && std::string_view(argv[first]) != "--"; first += 2) {
    if (first + 1 >= argc) break;
    if (std::string_view(argv[first]) == "--named") named = argv[first + 1];
    else if (std::string_view(argv[first]) == "--take") taken = argv[first + 1];
    else break;
  }
  if (first + 1 >= argc || std::string_view(argv[first]) != "--" ||
      named.empty() != taken.empty()) {
    std::fprintf(stderr,
                 "usage: download_timer [--named NAME --take TAKEN] -- COMMAND [ARGUMENT...]\n");
    return 2;
  }

  // The watch is in place before the start, so that no event can come before it.
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, ".", IN_CREATE | IN_MOVED_TO) < 0) {
    return fail("watching the current folder");
  }
  const long long start = monotonicMicroseconds();
  pid_t child = 0;
  if (const int error = posix_spawnp(&child, argv[first + 1], nullptr, nullptr, argv + first + 1,
                                     environ);
      error != 0) {
    errno = error;
    return fail(argv[first + 1]);
  }
  long long end = 0;
  if (named.empty()) {
    const bool well = endedWell(child);
    end = monotonicMicroseconds();
    if (!well) return 1;
  } else {
    // The command may fail before it names anything: its end is watched too.
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (exited < 0) return fail("watching the command");
    pollfd watched[] = {{watch, POLLIN, 0}, {exited, POLLIN, 0}};
    alignas(inotify_event) char events[4096];
    for (;;) {
      if (poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return fail("waiting");
      }
      if (watched[0].revents & POLLIN) {
        const ssize_t length = read(watch, events, sizeof events);
        if (length < 0) return fail("reading the folder's events");
        if (namesIn(events, length, named)) break;
      } else if (watched[1].revents & POLLIN) {
        endedWell(child);
        std::fprintf(stderr, "download_timer: %s ended before naming %s\n", argv[first + 1],
                     named.c_str());
        return 1;
      }
    }
    end = monotonicMicroseconds();
    if (std::rename(named.c_str(), taken.c_str()) != 0) return fail("taking the list");
    if (!endedWell(child)) return 1;
  }
  std::printf("%lld\n", end - start);
  return 0;
}
