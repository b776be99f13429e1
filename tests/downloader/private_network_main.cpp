// The entry point of the end-to-end cases that need a network: before the first case, the program
// enters a private network of its own (support/private_network.h), so that each run (CTest runs
// one case a run) has a network and a set of name, host and certificate files of its own. Given
// --join-network=FILE, the run joins the network namespace kept in FILE instead, with files of
// its own all the same: the Wine cases join the network of their session's Wine server, which
// makes their programs' sockets. The namespaces are entered in this process, so CTest starts the
// case and nothing else.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

#include "support/private_network.h"

int main(int argc, char** argv) {
  // Google Test takes its own flags out and leaves the others.
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kJoinNetwork = "--join-network=";
  std::filesystem::path network;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(kJoinNetwork)) network = argument.substr(kJoinNetwork.size());
  }
  // Listing the cases, as CTest does when the program is built, needs no network.
  if (!GTEST_FLAG_GET(list_tests)) {
    try {
      quibex::enterPrivateNetwork(QUIBEX_TEST_CA_DIR "/ca.crt", network);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "%s\n", failure.what());
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
