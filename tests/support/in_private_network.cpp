// in_private_network AUTHORITY COMMAND [ARGUMENT...]
// Runs COMMAND (as root) in a private network of its own where only it trusts the authority
// AUTHORITY (a PEM file), as support/private_network.h describes: the demo and the benchmark run
// their server and programs there. It becomes COMMAND, which finds it on PATH.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "support/private_network.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s AUTHORITY COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  try {
    quibex::enterPrivateNetwork(argv[1]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", argv[0], failure.what());
    return 2;
  }
  execvp(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
