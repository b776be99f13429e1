// Runs the real quibex binary in a scratch directory, with the stand-in downloader on PATH, and
// reads back what it did: its boxes, its report, its exit status and the files it left.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "support/child_process.h"

namespace quibex::e2e {

using namespace std::chrono_literals;

// Generous: Wine-free runs end within one or two ticks, but the machine may be busy.
constexpr std::chrono::seconds kBound = 90s;

using Box = expected::ShownBox;

// A fresh directory tree: work/ is the program's working directory, the rest is the harness's.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path work() const { return root_ / "work"; }

  // Writes bytes to a file below the working directory.
  void write(const std::string& name, const std::string& bytes) const;
  // The bytes of a file below the working directory; nullopt when there is none.
  std::optional<std::string> read(const std::string& name) const;

  // The stand-in's record of how it was started; nullopt when it was never started.
  std::optional<std::string> downloaderRecord() const;

  // Makes the stand-in save these bytes as the list, with the stand-in's other settings.
  void offerList(const std::string& bytes, std::map<std::string, std::string> settings = {});

  std::map<std::string, std::string> environment;

 private:
  std::filesystem::path root_;
};

// One run of the program, started at once and killed if still running when destroyed.
class QuibexRun {
 public:
  QuibexRun(const Scratch& scratch, const std::vector<std::string>& arguments,
            bool downloaderOnPath = true);
  QuibexRun(const QuibexRun&) = delete;
  QuibexRun& operator=(const QuibexRun&) = delete;

  // Waits for the program to end; false when it is still running after the bound.
  bool waitForExit(std::chrono::seconds bound = kBound);

  // Waits until the program has slept through at least this many timer ticks since it started
  // the downloader, counted from its voluntary context switches; false when it ended first.
  bool waitForTicks(int ticks, std::chrono::seconds bound = kBound);

  bool running() { return process_.running(); }
  // The exit status once the program has ended; -1 before.
  int exitStatus() const { return process_.exitStatus().value_or(-1); }
  std::string standardOutput() const;
  std::string standardError() const;
  std::vector<Box> boxes() const;

 private:
  long voluntarySwitches() const;

  const Scratch& scratch_;
  ChildProcess process_;
};

// The boxes the program can show.
Box usageBox();
Box invalidArgumentsBox();
Box cannotReachBox();
Box newVersionBox(const std::u16string& version);
Box otherFailureBox(const std::u16string& number);

// Runs the program to its end and checks what every run that the program ends itself shares:
// nothing on standard error, exit status 0. Returns the boxes it drew.
std::vector<Box> runToEnd(Scratch& scratch, const std::vector<std::string>& arguments);

}  // namespace quibex::e2e
