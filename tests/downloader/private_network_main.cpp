// The entry point of the end-to-end cases that need a network: the program starts itself again
// through private_network.sh, so that each run (CTest runs one case a run) has a network and a set
// of name, host and certificate files of its own. Given --join-network=FILE, the run joins the
// network namespace kept in FILE instead, with files of its own all the same: the Wine cases
// join the network of their session's Wine server, which makes their programs' sockets.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Starts this program again in a private network with the same arguments, but for
// --join-network, which becomes private_network.sh's --join. Returns only when that fails.
int restartInPrivateNetwork(int argc, char** argv) {
  constexpr std::string_view kJoinNetwork = "--join-network=";
  std::vector<std::string> words = {"/bin/sh", QUIBEX_PRIVATE_NETWORK_SCRIPT};
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(kJoinNetwork)) {
      words.insert(words.end(), {"--join", std::string(argument.substr(kJoinNetwork.size()))});
    } else {
      arguments.emplace_back(argument);
    }
  }
  words.insert(words.end(), {QUIBEX_TEST_CA_DIR "/ca.crt",
                             std::filesystem::read_symlink("/proc/self/exe").string()});
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  std::perror("private_network.sh");
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  const char* inside = std::getenv("QUIBEX_PRIVATE_NETWORK");
  // Listing the cases needs no network.
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
  if (!listing && !(inside && std::string(inside) == "1")) {
    return restartInPrivateNetwork(argc, argv);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
