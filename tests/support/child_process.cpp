// The child-process starter of the tests: fork, the streams put in place, exec.
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace quibex {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kPoll = 20ms;

// What the child opens for one of its streams, worked out before the fork, where nothing may be
// allocated.
struct Opening {
  std::string path;  // empty: the stream is a pipe end, already open
  int flags = 0;
};

Opening openingOf(const Stream& stream, bool forInput) {
  const int flags = forInput ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  switch (stream.kind()) {
    case Stream::Kind::None:
      return {"/dev/null", flags};
    case Stream::Kind::File:
      return {stream.path().string(), flags};
    case Stream::Kind::Pipe:
      return {};
  }
  return {};
}

std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::map<std::string, std::string> environmentWith(
    const std::map<std::string, std::string>& variables) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view line = *entry;
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
      environment[std::string(line.substr(0, equals))] = line.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : variables) environment[name] = value;
  return environment;
}

ChildProcess::ChildProcess(const ChildStart& start) {
  std::vector<std::string> words = start.command;
  std::vector<std::string> entries;
  for (const auto& [name, value] : start.environment) entries.push_back(name + "=" + value);
  const std::vector<char*> argv = pointersTo(words);
  const std::vector<char*> envp = pointersTo(entries);
  const std::string folder = start.folder.string();
  const Opening openings[3] = {openingOf(start.input, true), openingOf(start.output, false),
                               openingOf(start.errors, false)};

  // The pipe ends of the child become its streams; every other descriptor made here is closed
  // on exec, so the program inherits only its three streams.
  int ends[3] = {-1, -1, -1};
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (start.input.kind() == Stream::Kind::Pipe && pipe2(input, O_CLOEXEC) == 0) {
    ends[0] = input[0];
    toChild_ = input[1];
    // A child that has ended must show as a failed write, not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
  }
  if (start.output.kind() == Stream::Kind::Pipe && pipe2(output, O_CLOEXEC) == 0) {
    ends[1] = output[1];
    fromChild_ = output[0];
  }

  pid_ = fork();
  if (pid_ == 0) {
    for (int stream = 0; stream < 3; ++stream) {
      int descriptor = ends[stream];
      if (!openings[stream].path.empty()) {
        descriptor = open(openings[stream].path.c_str(), openings[stream].flags | O_CLOEXEC, 0644);
      }
      if (descriptor < 0 || dup2(descriptor, stream) < 0) _exit(126);
    }
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (ends[0] >= 0) close(ends[0]);
  if (ends[1] >= 0) close(ends[1]);
  if (pid_ < 0) exitStatus_ = 126;
}

ChildProcess::~ChildProcess() {
  kill();
  closeInput();
  if (fromChild_ >= 0) close(fromChild_);
}

bool ChildProcess::running() {
  if (exitStatus_) return false;
  int status = 0;
  const pid_t waited = waitpid(pid_, &status, WNOHANG);
  if (waited == 0 || (waited < 0 && errno == EINTR)) return true;
  // A child that cannot be waited for (-1) has ended as far as the test can know.
  exitStatus_ = waited < 0                ? -1
                : WIFEXITED(status)       ? WEXITSTATUS(status)
                                          : 128 + WTERMSIG(status);
  return false;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

void ChildProcess::kill() {
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  while (running()) std::this_thread::sleep_for(kPoll);
}

bool ChildProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(toChild_, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

void ChildProcess::closeInput() {
  if (toChild_ >= 0) close(toChild_);
  toChild_ = -1;
}

std::optional<std::string> ChildProcess::read(std::chrono::milliseconds bound) {
  pollfd wait{fromChild_, POLLIN, 0};
  if (poll(&wait, 1, static_cast<int>(bound.count())) <= 0) return std::nullopt;
  char block[4096];
  const ssize_t got = ::read(fromChild_, block, sizeof block);
  return std::string(block, got > 0 ? static_cast<std::size_t>(got) : 0);
}

}  // namespace quibex
