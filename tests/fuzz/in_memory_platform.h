// The list fuzz target's platform: the list is a byte string in memory, served in pieces of a
// chosen size, with open, read, close and delete failing where the input says; every call is
// recorded, and calls in a wrong order are noted as violations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quibex::fuzz {

struct ShownBox {
  std::u16string text;
  std::u16string title;
  BoxStyle style;
};

// The code pages the platform can decode in, one code unit per byte each: the reader's job ends
// where it hands the bytes of an item over whole, and this keeps them visible, NUL and invalid
// bytes included. Each keeps or breaks ASCII in its own way, since the reader takes a shorter way
// through the list when every ASCII byte decodes to itself.
enum class CodePage {
  // Every byte to the code unit of the same value.
  Latin1,
  // Latin1, but the backslash becomes a yen sign, as in Shift_JIS on glibc: ASCII is not kept.
  YenForBackslash,
  // ASCII kept, every other byte invalid: different bytes decode to the same text.
  AsciiOnly,
};

inline std::u16string decodeIn(CodePage codePage, std::string_view bytes) {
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

// What the platform is to do.
struct ListScript {
  std::string list;
  CodePage codePage = CodePage::Latin1;
  // The failure that opening raises, if any.
  std::optional<FailureNumber> openFailure;
  // A read that asks for data at this offset fails with 57; past the list's size: never.
  std::size_t readFailsAt = SIZE_MAX;
  // Most bytes one read hands over; 0: as many as asked for.
  std::size_t pieceSize = 0;
  bool closeFails = false;
  bool deleteFails = false;
};

// What the platform saw.
struct ListRecord {
  bool opened = false;
  bool readFailureRaised = false;
  bool closeFailureRaised = false;
  bool closedCleanly = false;
  int deleteCalls = 0;
  // Everything the reader handed over for decoding, in order.
  std::vector<std::string> decoded;
  std::vector<ShownBox> boxes;
  std::vector<std::string> violations;
};

class InMemoryPlatform : public Platform {
 public:
  explicit InMemoryPlatform(ListScript script) : script_(std::move(script)) {}

  const ListRecord& record() const { return record_; }

  std::unique_ptr<InputFile> openForReading(const std::u16string& name) override {
    if (name != u"kez.csv") violation("opened a file other than the list");
    if (record_.opened) violation("opened the list twice");
    record_.opened = true;
    if (script_.openFailure) throw PlatformFailure(*script_.openFailure, "opening the list", 0);
    return std::make_unique<File>(*this);
  }

  std::u16string decodeCodePage(std::string_view bytes) override {
    record_.decoded.emplace_back(bytes);
    return decodeIn(script_.codePage, bytes);
  }

  void deleteFile(const std::u16string& name) override {
    if (name != u"kez.csv") violation("deleted a file other than the list");
    ++record_.deleteCalls;
    if (!record_.closedCleanly) violation("deleted the list without a complete read");
    if (liveFiles_ != 0) violation("deleted the list while it was still open");
    if (!record_.boxes.empty()) violation("deleted the list after a box");
    if (script_.deleteFails) throw PlatformFailure(FailureNumber::PermissionDenied, "deleting", 13);
  }

  void showMessageBox(const std::u16string& text, const std::u16string& title,
                      BoxStyle style) override {
    if (liveFiles_ != 0) violation("showed a box while the list was still open");
    record_.boxes.push_back({text, title, style});
  }

  // The check needs none of these.
  std::u16string commandLineArguments() override { unexpected(); }
  void startProcess(const std::u16string&, ShowState) override { unexpected(); }
  bool ordinaryFileExists(const std::u16string&) override { unexpected(); }
  std::unique_ptr<Timer> createTimer(std::chrono::milliseconds, std::function<void()>) override {
    unexpected();
  }
  [[noreturn]] void runEventLoop() override { unexpected(); }
  [[noreturn]] void endProgram() override { unexpected(); }

 private:
  class File : public InputFile {
   public:
    explicit File(InMemoryPlatform& platform) : platform_(platform) { ++platform_.liveFiles_; }
    ~File() override { --platform_.liveFiles_; }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::size_t read(std::span<char> buffer) override {
      const ListScript& script = platform_.script_;
      if (closed_) platform_.violation("read after close");
      if (endSeen_) platform_.violation("read on after the end of the list");
      if (buffer.empty()) platform_.violation("read into an empty buffer");
      if (delivered_ == script.readFailsAt) {
        platform_.record_.readFailureRaised = true;
        throw PlatformFailure(FailureNumber::DeviceIoError, "reading the list", 5);
      }
      std::size_t n = std::min(buffer.size(), script.list.size() - delivered_);
      if (script.pieceSize != 0) n = std::min(n, script.pieceSize);
      // Pieces never cross the failing offset, so the failure comes exactly when the reader
      // asks for the byte there.
      if (delivered_ < script.readFailsAt) n = std::min(n, script.readFailsAt - delivered_);
      std::copy_n(script.list.data() + delivered_, n, buffer.data());
      delivered_ += n;
      endSeen_ = n == 0;
      return n;
    }

    void close() override {
      if (closed_) platform_.violation("closed the list twice");
      closed_ = true;
      if (platform_.script_.closeFails) {
        platform_.record_.closeFailureRaised = true;
        throw PlatformFailure(FailureNumber::DeviceIoError, "closing the list", 5);
      }
      platform_.record_.closedCleanly = true;
    }

   private:
    InMemoryPlatform& platform_;
    std::size_t delivered_ = 0;
    bool endSeen_ = false;
    bool closed_ = false;
  };

  void violation(const char* what) { record_.violations.emplace_back(what); }
  [[noreturn]] static void unexpected() { std::abort(); }

  ListScript script_;
  ListRecord record_;
  int liveFiles_ = 0;
};

}  // namespace quibex::fuzz
