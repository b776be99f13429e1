// Starting a program for a test, in a folder of the test's choosing, with an exact environment
// and its standard streams sent where the test reads them.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quibex {

// Where one standard stream of a child goes.
class Stream {
 public:
  // /dev/null.
  static Stream none() { return Stream(Kind::None, {}); }
  // For standard input or output: a pipe whose other end the test holds (ChildProcess::write,
  // ChildProcess::read).
  static Stream pipe() { return Stream(Kind::Pipe, {}); }
  // A file: read from for input; for output made, or emptied, when the child starts.
  static Stream file(std::filesystem::path path) { return Stream(Kind::File, std::move(path)); }

  enum class Kind { None, Pipe, File };
  Kind kind() const { return kind_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  Stream(Kind kind, std::filesystem::path path) : kind_(kind), path_(std::move(path)) {}

  Kind kind_;
  std::filesystem::path path_;
};

// How a child is started.
struct ChildStart {
  // The program's path, then its arguments.
  std::vector<std::string> command;
  // The child's whole environment; it inherits nothing else.
  std::map<std::string, std::string> environment;
  // Its working folder.
  std::filesystem::path folder;
  Stream input = Stream::none();
  Stream output = Stream::none();
  Stream errors = Stream::none();  // a file or nothing
};

// This process's environment with these variables set over it.
std::map<std::string, std::string> environmentWith(
    const std::map<std::string, std::string>& variables);

// One child process, started at once, and killed and waited for if it is still running when
// the object goes. A child that cannot change to its folder or open its streams ends with 126,
// one whose program cannot be run with 127, as a shell would.
class ChildProcess {
 public:
  explicit ChildProcess(const ChildStart& start);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The system's number for the process, for reading what the system tells about it.
  int id() const { return pid_; }

  bool running();
  // Waits for the child to end; false when it is still running after the bound.
  bool waitForExit(std::chrono::milliseconds bound);
  // Its exit status once it has ended: the code it ended with, or 128 plus the number of the
  // signal that ended it.
  std::optional<int> exitStatus() const { return exitStatus_; }
  void kill();

  // Writes to the child's standard input pipe; false when the child no longer reads it.
  bool write(std::string_view bytes);
  // Closes the test's end of the input pipe, so that the child reads the end of its input.
  void closeInput();
  // Waits for bytes on the child's standard output pipe: the bytes that came, an empty string
  // when the child has closed its end, nullopt when nothing came within the bound.
  std::optional<std::string> read(std::chrono::milliseconds bound);

 private:
  int pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::optional<int> exitStatus_;
};

}  // namespace quibex
