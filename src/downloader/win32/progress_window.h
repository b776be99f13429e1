// The downloader's small window: the product's name, a line saying that a new version is being
// looked for, and a progress bar, kept up to date from the thread that fetches. It is shown only
// while that is true: from the start of the run's turn until the list is saved or the fetch has
// failed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "downloader/download_progress.h"
#include "platform/win32/windows_api.h"

namespace quibex::downloader {

class ProgressWindow {
 public:
  // Makes the window, to be shown as the program was asked to show itself (quibex starts it
  // minimized and active) once the run has its turn. Without a window station to show it on,
  // the program runs without one.
  ProgressWindow(HINSTANCE instance, int showCommand);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Answers the window's messages until one of the handles is signalled, and returns its index;
  // none once the timeout has passed (none: no timeout).
  std::optional<std::size_t> pumpUntil(std::span<const HANDLE> handles,
                                       std::optional<std::chrono::milliseconds> timeout);

  // The news of the fetch, for the thread that fetches: each is posted to the window's thread.
  class Progress : public DownloadProgress {
   public:
    Progress(HWND window, int showCommand) : window_(window), showCommand_(showCommand) {}
    void started() override;
    void lengthKnown(std::uint64_t total) override;
    void received(std::uint64_t soFar) override;
    void saved() override;
    void failed(const DownloaderError& failure) override;
    void warned(const DownloaderError& missing) override;

   private:
    HWND window_;
    int showCommand_;
    std::uint64_t total_ = 0;
  };
  Progress progress() const { return Progress(window_, showCommand_); }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void layOut();

  HINSTANCE instance_;
  int showCommand_;
  HFONT font_ = nullptr;
  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HWND bar_ = nullptr;
};

}  // namespace quibex::downloader
