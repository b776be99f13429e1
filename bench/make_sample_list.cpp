// Writes a made-up version list for the whole-program figures of bench/run.sh:
//   make_sample_list <path> <bytes> [looked-up-first]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "sample_list.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_sample_list <path> <bytes> [looked-up-first]\n");
    return 2;
  }
  try {
    const bool lookedUpFirst = argc > 3 && std::string(argv[3]) == "looked-up-first";
    quibex::bench::writeSampleList(argv[1], std::strtoull(argv[2], nullptr, 10), lookedUpFirst);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_sample_list: %s\n", failure.what());
    return 1;
  }
}
