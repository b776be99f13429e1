// The end-to-end harness: process start, waiting with bounds, and parsing the drawn boxes.
#include "e2e_harness.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_file.h"

namespace quibex::e2e {

namespace fs = std::filesystem;

namespace {

fs::path freshRoot() {
  static std::atomic<int> counter{0};
  const fs::path root = fs::temp_directory_path() /
                        ("quibex-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(root);
  fs::create_directories(root / "work");
  return root;
}

// How one run of the program is started: in the working folder, with the scratch's environment
// and, unless the run says otherwise, the stand-in downloader on PATH.
ChildStart startOf(const Scratch& scratch, const std::vector<std::string>& arguments,
                   bool downloaderOnPath) {
  ChildStart start;
  start.command = {QUIBEX_BINARY};
  start.command.insert(start.command.end(), arguments.begin(), arguments.end());
  start.environment = scratch.environment;
  if (!downloaderOnPath) start.environment["PATH"] = (scratch.root() / "empty-path").string();
  start.folder = scratch.work();
  start.output = Stream::file(scratch.root() / "stdout");
  start.errors = Stream::file(scratch.root() / "stderr");
  return start;
}

}  // namespace

Box usageBox() { return expected::kUsageBox; }
Box invalidArgumentsBox() { return expected::kInvalidArgumentsBox; }
Box cannotReachBox() { return expected::kCannotReachBox; }
Box newVersionBox(const std::u16string& version) { return expected::newVersionBox(version); }
Box otherFailureBox(const std::u16string& number) { return expected::otherFailureBox(number); }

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
    : scratch_(scratch), process_(startOf(scratch, arguments, downloaderOnPath)) {}

bool QuibexRun::waitForExit(std::chrono::seconds bound) { return process_.waitForExit(bound); }

long QuibexRun::voluntarySwitches() const {
  std::ifstream status("/proc/" + std::to_string(process_.id()) + "/status");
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
      box = Box{u"", decodeUtf8(line.substr(4, line.rfind(' ') - 4)), BoxStyle::Information};
      firstLine = true;
    } else if (box && line == "|                 [ OK ]") {
      boxes.push_back(*box);
      box.reset();
    } else if (box && line.starts_with("| ") && line.size() >= 6) {
      if (firstLine && line.substr(2, 3) == "(x)") box->style = BoxStyle::Critical;
      if (!firstLine) box->text += u"\r\n";
      box->text += decodeUtf8(line.substr(6));
      firstLine = false;
    }
  }
  return boxes;
}

}  // namespace quibex::e2e
