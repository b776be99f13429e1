// The entry point of the downloader's end-to-end cases: the program starts itself again through
// private_network.sh, so that each run (CTest runs one case a run) has a network and a set of
// name, host and certificate files of its own.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  const char* inside = std::getenv("QUIBEX_PRIVATE_NETWORK");
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
  if (!listing && !(inside && std::string(inside) == "1")) {
    std::vector<std::string> words = {"/bin/sh", QUIBEX_PRIVATE_NETWORK_SCRIPT,
                                      QUIBEX_TEST_CA_DIR "/ca.crt",
                                      std::filesystem::read_symlink("/proc/self/exe")};
    words.insert(words.end(), argv + 1, argv + argc);
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    std::perror("private_network.sh");
    return 127;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
