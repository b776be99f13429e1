// Turning WinHTTP's error codes into the downloader's failure kinds.
#pragma once

#include <string>

#include "downloader/download_failure.h"
#include "platform/win32/windows_api.h"

namespace quibex::downloader {

// Raises the failure that a WinHTTP (or system) error code stands for, naming the step that
// failed.
[[noreturn]] void raiseWinHttpFailure(const std::string& step, DWORD error);

}  // namespace quibex::downloader
