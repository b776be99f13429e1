// Starting the downloader.
#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system_error.h"

extern char** environ;

namespace quibex {

namespace {

// The command line is split at blanks into the program and its arguments, and the program is
// run directly, found on PATH: there is no shell, so nothing in the line is interpreted.
std::vector<std::string> splitAtBlanks(const std::string& commandLine) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = commandLine.find_first_not_of(' ', start)) != std::string::npos) {
    const std::size_t end = commandLine.find(' ', start);
    words.push_back(commandLine.substr(start, end - start));
    start = end;
  }
  return words;
}

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

// The show state has no meaning without windows and is ignored. The child is never waited for:
// the platform ignores SIGCHLD from its start, so the system reaps the child when it ends. The
// child itself starts with every signal at its default.
void PosixPlatform::startProcess(const std::u16string& commandLine, ShowState /*showState*/) {
  const std::vector<std::string> words = splitAtBlanks(encoding_.encode(commandLine));
  if (words.empty()) throw PlatformFailure(FailureNumber::FileNotFound, "starting a program", 0);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  const SpawnAttributes attributes;
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], nullptr, attributes.get(), argv.data(), environ);
  if (error != 0) raiseSystemFailure(("starting " + words.front()).c_str(), error);
}

}  // namespace quibex
