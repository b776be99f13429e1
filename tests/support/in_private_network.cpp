// in_private_network [--host NAME]... AUTHORITY COMMAND [ARGUMENT...]
// Runs COMMAND (as root) in a private network of its own where only it trusts the authority
// AUTHORITY (a PEM file), as support/private_network.h describes, with each NAME mapped to
// loopback too: the demo, scripts/try.sh and the benchmark run their server and programs there.
// It becomes COMMAND, which finds it on PATH.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "support/private_network.h"

int main(int argc, char** argv) {
  std::vector<std::string> hosts;
  int first = 1;
  while (first + 1 < argc && std::strcmp(argv[first], "--host") == 0) {
    hosts.push_back(argv[first + 1]);
    first += 2;
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: %s [--host NAME]... AUTHORITY COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  try {
    quibex::enterPrivateNetwork(argv[first], {}, hosts);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", argv[0], failure.what());
    return 2;
  }
  execvp(argv[first + 1], argv + first + 1);
  std::perror(argv[first + 1]);
  return 127;
}
