// The platform as quibex's check meets it in the checker: the publisher's file in the list's
// place, read in the chosen code page, with boxes and the deletion recorded instead of done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "list_checker/list_source.h"
#include "platform/platform.h"

namespace quibex {

struct RecordedBox {
  std::u16string text;
  std::u16string title;
  BoxStyle style;
};

class DryRunPlatform : public Platform {
 public:
  using Decoder = std::function<std::u16string(std::string_view)>;

  // Every list that the check opens is the source's; its bytes are turned into text by decode.
  DryRunPlatform(ListSource source, Decoder decode);

  std::unique_ptr<InputFile> openForReading(const std::u16string& name) override;
  std::u16string decodeCodePage(std::string_view bytes) override;
  void showMessageBox(const std::u16string& text, const std::u16string& title,
                      BoxStyle style) override;
  // Notes that the check would delete the list; the file stays as it is.
  void deleteFile(const std::u16string& name) override;

  // The check never asks for these; each raises 51 rather than reach the system.
  std::u16string commandLineArguments() override;
  void startProcess(const std::u16string& commandLine, ShowState showState) override;
  bool ordinaryFileExists(const std::u16string& name) override;
  std::unique_ptr<Timer> createTimer(std::chrono::milliseconds interval,
                                     std::function<void()> onTick) override;
  [[noreturn]] void runEventLoop() override;
  [[noreturn]] void endProgram() override;

  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  bool deleted() const { return deleted_; }

 private:
  ListSource source_;
  Decoder decode_;
  std::vector<RecordedBox> boxes_;
  bool deleted_ = false;
};

}  // namespace quibex
