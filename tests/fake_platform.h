// A platform for the core's tests: scripted answers, recorded effects, failures on demand.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quibex::testing {

// endProgram and runEventLoop unwind to the test with this, since the test must go on after the
// program has "ended".
struct ProgramEnded {};

struct ShownBox {
  std::u16string text;
  std::u16string title;
  BoxStyle style;

  bool operator==(const ShownBox&) const = default;
};

struct StartedProcess {
  std::u16string commandLine;
  ShowState showState;

  bool operator==(const StartedProcess&) const = default;
};

class FakePlatform : public Platform {
 public:
  // What the system answers.
  std::u16string arguments;
  std::map<std::u16string, std::string> files;  // ordinary files and their bytes
  std::set<std::u16string> directories;         // entries that are not ordinary files
  std::optional<FailureNumber> startFailure;
  std::optional<FailureNumber> existsFailure;
  std::map<std::u16string, FailureNumber> openFailures;
  std::optional<FailureNumber> readFailure;  // raised by the first read
  std::optional<FailureNumber> closeFailure;
  std::optional<FailureNumber> deleteFailure;
  std::size_t readChunk = 1 << 20;  // most bytes one read hands back
  std::function<void()> whileBoxOpen;

  // What the program did, in order.
  std::vector<ShownBox> boxes;
  std::vector<StartedProcess> started;
  std::vector<std::u16string> deleted;
  std::vector<std::string> events;  // "box", "start", "delete", "timer on", "timer off", "end"
  std::size_t bytesRead = 0;
  bool fileOpen = false;

  std::u16string commandLineArguments() override { return arguments; }

  void showMessageBox(const std::u16string& text, const std::u16string& title,
                      BoxStyle style) override {
    events.push_back("box");
    boxes.push_back({text, title, style});
    if (whileBoxOpen) whileBoxOpen();
  }

  void startProcess(const std::u16string& commandLine, ShowState showState) override {
    events.push_back("start");
    if (startFailure) throw PlatformFailure(*startFailure, "starting a program", 0);
    started.push_back({commandLine, showState});
  }

  bool ordinaryFileExists(const std::u16string& name) override {
    if (existsFailure) throw PlatformFailure(*existsFailure, "looking for a file", 0);
    return files.contains(name);
  }

  std::unique_ptr<InputFile> openForReading(const std::u16string& name) override {
    if (const auto failure = openFailures.find(name); failure != openFailures.end()) {
      throw PlatformFailure(failure->second, "opening a file", 0);
    }
    const auto file = files.find(name);
    if (file == files.end()) throw PlatformFailure(FailureNumber::FileNotFound, "opening", 0);
    return std::make_unique<File>(*this, file->second);
  }

  // UTF-8 stands in for the code page: a multi-byte character set shows whether an item cut by
  // a block boundary is decoded whole.
  std::u16string decodeCodePage(std::string_view bytes) override;

  void deleteFile(const std::u16string& name) override {
    events.push_back("delete");
    if (deleteFailure) throw PlatformFailure(*deleteFailure, "deleting a file", 0);
    if (files.erase(name) == 0) throw PlatformFailure(FailureNumber::FileNotFound, "deleting", 0);
    deleted.push_back(name);
  }

  std::unique_ptr<Timer> createTimer(std::chrono::milliseconds interval,
                                     std::function<void()> onTick) override {
    timerInterval = interval;
    timerTick = std::move(onTick);
    return std::make_unique<FakeTimer>(*this);
  }

  [[noreturn]] void runEventLoop() override { throw ProgramEnded{}; }

  [[noreturn]] void endProgram() override {
    events.push_back("end");
    throw ProgramEnded{};
  }

  // The timer as the program set it up; tick() raises one tick as the event loop would.
  std::chrono::milliseconds timerInterval{0};
  bool timerEnabled = false;
  void tick() {
    if (timerEnabled) timerTick();
  }

 private:
  class FakeTimer : public Timer {
   public:
    explicit FakeTimer(FakePlatform& platform) : platform_(platform) {}
    void setEnabled(bool enabled) override {
      platform_.timerEnabled = enabled;
      platform_.events.push_back(enabled ? "timer on" : "timer off");
    }

   private:
    FakePlatform& platform_;
  };

  class File : public InputFile {
   public:
    File(FakePlatform& platform, std::string contents)
        : platform_(platform), contents_(std::move(contents)) {
      platform_.fileOpen = true;
    }
    ~File() override { platform_.fileOpen = false; }

    std::size_t read(std::span<char> buffer) override {
      if (platform_.readFailure) throw PlatformFailure(*platform_.readFailure, "reading", 0);
      const std::size_t count =
          std::min({buffer.size(), platform_.readChunk, contents_.size() - position_});
      std::memcpy(buffer.data(), contents_.data() + position_, count);
      position_ += count;
      platform_.bytesRead += count;
      return count;
    }

    void close() override {
      platform_.fileOpen = false;
      if (platform_.closeFailure) throw PlatformFailure(*platform_.closeFailure, "closing", 0);
    }

   private:
    FakePlatform& platform_;
    std::string contents_;
    std::size_t position_ = 0;
  };

  std::function<void()> timerTick;
};

}  // namespace quibex::testing
