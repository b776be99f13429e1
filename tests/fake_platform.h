// A platform for the core's tests and fuzz targets: scripted answers, failures on demand, and a
// log of every call the program made, in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "expected_texts.h"
#include "platform/platform.h"

namespace quibex::fake {

// The code pages the fake decodes in. The list reader takes a shorter way through the list when
// every ASCII byte decodes to itself, so they keep or break ASCII each in its own way.
enum class CodePage {
  // A multi-byte character set, decoded strictly (text_util/utf8.h): shows whether an item cut by
  // a block boundary is decoded whole.
  Utf8,
  // Every byte to the code unit of the same value, so that the bytes of every item stay
  // visible in its text, NUL and invalid bytes included.
  Latin1,
  // Latin1, but the backslash becomes a yen sign, as in Shift_JIS on glibc: ASCII is not kept.
  YenForBackslash,
  // ASCII kept, every other byte invalid: different bytes decode to the same text.
  AsciiOnly,
};

std::u16string decodeIn(CodePage codePage, std::string_view bytes);

// endProgram and runEventLoop unwind to the test with this, since the test must go on after the
// program has "ended".
struct ProgramEnded {};

struct StartedProcess {
  std::u16string commandLine;
  ShowState showState;

  bool operator==(const StartedProcess&) const = default;
};

// A read fails when it asks for the byte at this offset (at the list's size: the read that
// would find its end); reads before it never hand over bytes past it.
struct ReadFailure {
  std::size_t offset;
  FailureNumber number;
};

// One call the program made.
struct Event {
  // "command line", "box", "start", "exists", "open", "read", "close", "release" (the open file
  // given back), "decode", "delete", "timer", "timer on", "timer off", "event loop", "end".
  std::string call;
  // open, delete: the file's name.
  std::u16string name;
  // read: the bytes handed back; decode: the bytes handed over.
  std::string bytes;
  // read: the room in the buffer.
  std::size_t asked = 0;
  // The call raised a failure.
  bool raised = false;
};

class FakePlatform : public Platform {
 public:
  // What the system answers.
  std::u16string arguments;
  // The ordinary files and their bytes; opening or deleting any other name raises 53.
  std::map<std::u16string, std::string> files;
  CodePage codePage = CodePage::Utf8;
  std::size_t pieceSize = 0;  // most bytes one read hands back; 0: as many as asked for
  std::function<void()> whileBoxOpen;

  // The failures the operations raise.
  std::optional<FailureNumber> startFailure;
  std::optional<FailureNumber> existsFailure;
  std::map<std::u16string, FailureNumber> openFailures;
  std::optional<ReadFailure> readFailure;
  std::optional<FailureNumber> closeFailure;
  std::optional<FailureNumber> deleteFailure;

  // What the program did.
  std::vector<Event> events;
  std::vector<expected::ShownBox> boxes;
  std::vector<StartedProcess> started;
  std::vector<std::u16string> deleted;
  std::size_t bytesRead = 0;

  // The calls in the log that the user or the system sees, in order: "box", "start", "delete",
  // "timer on", "timer off", "end".
  std::vector<std::string> effects() const;

  // True while a file the program opened has not been given back.
  bool fileOpen() const { return openFiles_ != 0; }

  // The timer as the program set it up; tick() raises one tick as the event loop would.
  std::chrono::milliseconds timerInterval{0};
  bool timerEnabled = false;
  void tick();

  std::u16string commandLineArguments() override {
    log("command line");
    return arguments;
  }

  std::u16string decodeCodePage(std::string_view bytes) override {
    log("decode").bytes = bytes;
    return decodeIn(codePage, bytes);
  }

  [[noreturn]] void runEventLoop() override {
    log("event loop");
    throw ProgramEnded{};
  }

  [[noreturn]] void endProgram() override {
    log("end");
    throw ProgramEnded{};
  }

  void showMessageBox(const std::u16string& text, const std::u16string& title,
                      BoxStyle style) override;
  void startProcess(const std::u16string& commandLine, ShowState showState) override;
  bool ordinaryFileExists(const std::u16string& name) override;
  std::unique_ptr<InputFile> openForReading(const std::u16string& name) override;
  void deleteFile(const std::u16string& name) override;
  std::unique_ptr<Timer> createTimer(std::chrono::milliseconds interval,
                                     std::function<void()> onTick) override;

 private:
  class File;
  class FakeTimer;

  // Logs a call; the event it returns may be filled in until the next call is logged.
  Event& log(std::string call, std::u16string name = {});

  int openFiles_ = 0;
  std::function<void()> timerTick_;
};

}  // namespace quibex::fake
