// The end-to-end harness: process start, waiting with bounds, and parsing the drawn boxes.
#include "e2e_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "platform/posix/text_encoding.h"

namespace quibex::e2e {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path freshRoot() {
  static std::atomic<int> counter{0};
  const fs::path root = fs::temp_directory_path() /
                        ("quibex-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(root);
  fs::create_directories(root / "work");
  return root;
}

}  // namespace

std::string utf8(const std::u16string& text) { return toUtf8(text); }

// A box as the terminal shows it.
Box drawn(const expected::ShownBox& box) {
  return {utf8(box.title), box.style == BoxStyle::Critical, utf8(box.text)};
}

Box usageBox() { return drawn(expected::kUsageBox); }
Box invalidArgumentsBox() { return drawn(expected::kInvalidArgumentsBox); }
Box cannotReachBox() { return drawn(expected::kCannotReachBox); }
Box newVersionBox(const std::u16string& version) { return drawn(expected::newVersionBox(version)); }
Box otherFailureBox(const std::u16string& number) {
  return drawn(expected::otherFailureBox(number));
}

std::vector<Box> runToEnd(Scratch& scratch, const std::vector<std::string>& arguments) {
  QuibexRun run(scratch, arguments);
  EXPECT_TRUE(run.waitForExit()) << "still running";
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(run.standardError(), "");
  return run.boxes();
}

Scratch::Scratch() : root_(freshRoot()) {
  environment["PATH"] = QUIBEX_STANDIN_DIR;
  environment["LC_ALL"] = "C.UTF-8";
  environment["QUIBEX_STANDIN_RECORD"] = (root_ / "record").string();
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void Scratch::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(work() / name, std::ios::binary) << bytes;
}

std::optional<std::string> Scratch::read(const std::string& name) const {
  if (!fs::is_regular_file(work() / name)) return std::nullopt;
  return readFile(work() / name);
}

std::optional<std::string> Scratch::downloaderRecord() const { return readFile(root_ / "record"); }

void Scratch::offerList(const std::string& bytes, std::map<std::string, std::string> settings) {
  std::ofstream(root_ / "offered.csv", std::ios::binary) << bytes;
  environment["QUIBEX_STANDIN_LIST"] = (root_ / "offered.csv").string();
  for (auto& [name, value] : settings) environment[name] = value;
}

QuibexRun::QuibexRun(const Scratch& scratch, const std::vector<std::string>& arguments,
                     bool downloaderOnPath)
    : scratch_(scratch) {
  std::vector<std::string> words = {QUIBEX_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment;
  for (const auto& [name, value] : scratch.environment) {
    if (name == "PATH" && !downloaderOnPath) {
      environment.push_back("PATH=" + (scratch.root() / "empty-path").string());
    } else {
      environment.push_back(name + "=" + value);
    }
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string out = (scratch.root() / "stdout").string();
  const std::string err = (scratch.root() / "stderr").string();
  const std::string work = scratch.work().string();

  pid_ = fork();
  if (pid_ == 0) {
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0 || error < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(error, 2) < 0 || chdir(work.c_str()) != 0) {
      _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

QuibexRun::~QuibexRun() {
  if (pid_ > 0 && exitStatus_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool QuibexRun::running() {
  if (exitStatus_ >= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

bool QuibexRun::waitForExit(std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

long QuibexRun::voluntarySwitches() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  }
  return -1;
}

// The count is taken once the downloader has been started, when the program is at most about
// to enter its first sleep: it blocks once for that, and once more after each tick.
bool QuibexRun::waitForTicks(int ticks, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::optional<long> atStart;
  while (running()) {
    if (!atStart && scratch_.downloaderRecord()) atStart = voluntarySwitches();
    if (atStart && voluntarySwitches() >= *atStart + ticks + 1) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

std::string QuibexRun::standardOutput() const {
  return readFile(scratch_.root() / "stdout").value_or("");
}

std::string QuibexRun::standardError() const {
  return readFile(scratch_.root() / "stderr").value_or("");
}

// Reads the boxes back from the frame the POSIX layer draws: a title line, the icon beside the
// first text line, one row per further line, the OK row and the bottom edge.
std::vector<Box> QuibexRun::boxes() const {
  std::vector<Box> boxes;
  std::istringstream lines(standardOutput());
  std::optional<Box> box;
  bool firstLine = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("+-- ")) {
      box = Box{line.substr(4, line.rfind(' ') - 4), false, ""};
      firstLine = true;
    } else if (box && line == "|                 [ OK ]") {
      boxes.push_back(*box);
      box.reset();
    } else if (box && line.starts_with("| ") && line.size() >= 6) {
      if (firstLine) box->critical = line.substr(2, 3) == "(x)";
      if (!firstLine) box->text += "\r\n";
      box->text += line.substr(6);
      firstLine = false;
    }
  }
  return boxes;
}

}  // namespace quibex::e2e
