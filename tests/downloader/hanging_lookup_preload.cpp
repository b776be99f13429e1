// Preloaded into the downloader by its tests: every name lookup hangs for
// QUIBEX_LOOKUP_HANG_SECONDS (60 when unset) before it fails, as a resolver that never answers and
// a system that never gives up on it would. A test cannot bring that about from outside: the
// private network's resolver fails at once.
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int getaddrinfo(const char* /*node*/, const char* /*service*/,
                           const struct addrinfo* /*hints*/, struct addrinfo** result) {
  const char* seconds = std::getenv("QUIBEX_LOOKUP_HANG_SECONDS");
  unsigned left = seconds != nullptr ? static_cast<unsigned>(std::atoi(seconds)) : 60;
  // sleep returns early on a signal; the hang goes on all the same.
  while (left > 0) left = sleep(left);
  *result = nullptr;
  return EAI_AGAIN;
}
