// A downloader that only tells when it was started, for the start-up benchmark: it writes
// "started <nanoseconds on the monotonic clock>" to standard output, which the benchmark reads,
// and ends. It writes no list.
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  const int length = std::snprintf(line, sizeof line, "started %lld\n",
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  return write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) == length ? 0 : 1;
}
