/*
 * Provides an in-memory platform for unit tests: every call appends an Event to events, and a test
 * inspects events, boxes, started and deleted afterwards. Files come from the files map; optional
 * failure fields make the matching call log its event, mark it raised and throw PlatformFailure.
 * Opened files read from their own copy of the contents, and openFiles_ counts the live ones. A
 * timer's callback runs only through tick() while the timer is enabled, and whileBoxOpen lets a
 * test act while a box is showing.
 */
#include "fake_platform.h"

#include <algorithm>
#include <set>
#include <utility>

#include "text_util/utf8.h"

namespace quibex::fake {

// Outside UTF-8, each byte becomes one code unit. YenForBackslash turns 0x5C into U+00A5, and
// AsciiOnly turns every byte from 0x80 up into U+FFFD; for example, "\\" under YenForBackslash
// gives "¥".
std::u16string decodeIn(CodePage codePage, std::string_view bytes) {
  if (codePage == CodePage::Utf8) return decodeUtf8(bytes);
  std::u16string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (codePage == CodePage::YenForBackslash && byte == '\\') {
      text.push_back(u'\u00A5');
    } else if (codePage == CodePage::AsciiOnly && byte >= 0x80) {
      text.push_back(u'\uFFFD');
    } else {
      text.push_back(byte);
    }
  }
  return text;
}

class FakePlatform::FakeTimer : public Timer {
 public:
  explicit FakeTimer(FakePlatform& platform) : platform_(platform) {}

  // Only the platform's timerEnabled flag changes, and tick() consults it.
  void setEnabled(bool enabled) override {
    platform_.timerEnabled = enabled;
    platform_.log(enabled ? "timer on" : "timer off");
  }

 private:
  FakePlatform& platform_;
};

class FakePlatform::File : public InputFile {
 public:
  File(FakePlatform& platform, std::string contents)
      : platform_(platform), contents_(std::move(contents)) {
    ++platform_.openFiles_;
  }
  // "release" is logged when the reader drops the file, separately from any "close" call.
  ~File() override {
    --platform_.openFiles_;
    platform_.log("release");
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Each read is capped by the buffer, the remaining bytes, pieceSize when it is nonzero, and the
  // distance to readFailure's offset. For example, with 10 bytes, pieceSize 4, the failure at 6
  // and an 8-byte buffer, the reads give 4, then 2, and the third read throws. At the end of the
  // contents, a read returns 0.
  std::size_t read(std::span<char> buffer) override {
    Event& event = platform_.log("read");
    event.asked = buffer.size();
    const std::optional<ReadFailure>& failure = platform_.readFailure;
    if (failure && position_ == failure->offset) {
      event.raised = true;
      throw PlatformFailure(failure->number, "reading", 0);
    }
    std::size_t count = std::min(buffer.size(), contents_.size() - position_);
    if (platform_.pieceSize != 0) count = std::min(count, platform_.pieceSize);
    // Pieces never cross the failing offset, so the failure comes exactly when the reader asks
    // for the byte there.
    if (failure && position_ < failure->offset) {
      count = std::min(count, failure->offset - position_);
    }
    std::copy_n(contents_.data() + position_, count, buffer.data());
    event.bytes.assign(contents_, position_, count);
    position_ += count;
    platform_.bytesRead += count;
    return count;
  }

  // Throws only when closeFailure is set; the read position is left as it is.
  void close() override {
    Event& event = platform_.log("close");
    if (platform_.closeFailure) {
      event.raised = true;
      throw PlatformFailure(*platform_.closeFailure, "closing", 0);
    }
  }

 private:
  FakePlatform& platform_;
  std::string contents_;
  std::size_t position_ = 0;
};

// The event is returned so that callers can fill in asked, bytes or raised afterwards.
Event& FakePlatform::log(std::string call, std::u16string name) {
  Event& event = events.emplace_back();
  event.call = std::move(call);
  event.name = std::move(name);
  return event;
}

std::vector<std::string> FakePlatform::effects() const {
  // Keeps, in order, only the calls a program's behaviour is judged by, leaving out reads, opens
  // and existence checks.
  static const std::set<std::string> kSeen = {"box",      "start",     "delete",
                                              "timer on", "timer off", "end"};
  std::vector<std::string> calls;
  for (const Event& event : events) {
    if (kSeen.contains(event.call)) calls.push_back(event.call);
  }
  return calls;
}

void FakePlatform::tick() {
  if (timerEnabled) timerTick_();
}

void FakePlatform::showMessageBox(const std::u16string& text, const std::u16string& title,
                                  BoxStyle style) {
  log("box");
  boxes.push_back({text, title, style});
  // The hook runs before showMessageBox returns, as if the box were still open.
  if (whileBoxOpen) whileBoxOpen();
}

void FakePlatform::startProcess(const std::u16string& commandLine, ShowState showState) {
  // The event is logged before the failure check, so a failed start still shows as raised, while
  // started records only starts that succeeded.
  Event& event = log("start");
  if (startFailure) {
    event.raised = true;
    throw PlatformFailure(*startFailure, "starting a program", 0);
  }
  started.push_back({commandLine, showState});
}

bool FakePlatform::ordinaryFileExists(const std::u16string& name) {
  Event& event = log("exists", name);
  if (existsFailure) {
    event.raised = true;
    throw PlatformFailure(*existsFailure, "looking for a file", 0);
  }
  return files.contains(name);
}

std::unique_ptr<InputFile> FakePlatform::openForReading(const std::u16string& name) {
  Event& event = log("open", name);
  const auto failure = openFailures.find(name);
  const auto file = files.find(name);
  // A per-name entry in openFailures wins even when the file exists. A name with neither entry
  // fails with FileNotFound.
  if (failure != openFailures.end() || file == files.end()) {
    event.raised = true;
    throw PlatformFailure(failure != openFailures.end() ? failure->second
                                                        : FailureNumber::FileNotFound,
                          "opening a file", 0);
  }
  return std::make_unique<File>(*this, file->second);
}

void FakePlatform::deleteFile(const std::u16string& name) {
  Event& event = log("delete", name);
  // A set deleteFailure applies to every name; otherwise a missing name fails with FileNotFound.
  if (deleteFailure || !files.contains(name)) {
    event.raised = true;
    throw PlatformFailure(deleteFailure.value_or(FailureNumber::FileNotFound), "deleting a file",
                          0);
  }
  files.erase(name);
  deleted.push_back(name);
}

// Only one callback is kept: a later createTimer replaces the earlier interval and callback. The
// returned timer writes into this platform, so the platform must outlive it.
std::unique_ptr<Timer> FakePlatform::createTimer(std::chrono::milliseconds interval,
                                                 std::function<void()> onTick) {
  log("timer");
  timerInterval = interval;
  timerTick_ = std::move(onTick);
  return std::make_unique<FakeTimer>(*this);
}

}  // namespace quibex::fake
