// Turning WinHTTP's error codes into the downloader's failure kinds.
#pragma once

#include <string>

#include "downloader/download_failure.h"
#include "platform/win32/windows_api.h"

namespace quibex::downloader {

// The one translation from a WinHTTP (or system) error code to a failure kind.
DownloadFailure failureKindOf(DWORD error);

// Raises the failure that error stands for, naming the step that failed.
[[noreturn]] void raiseWinHttpFailure(const std::string& step, DWORD error);

}  // namespace quibex::downloader
