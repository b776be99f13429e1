// The WinHTTP functions the fetch uses, taken from winhttp.dll in the system folder when the
// fetch starts. The program never imports winhttp.dll: it is no known DLL, so a static import
// would be looked for in the program's own folder first, where a planted copy would be loaded.
#pragma once

// clang-format off
#include "platform/win32/windows_api.h"
#include <winhttp.h>
// clang-format on

#include <string>

#include "downloader/win32/system_library.h"

namespace quibex::downloader {

// Each function that the program takes from winhttp.dll: its name there, and the name of the
// member that holds it.
#define QUIBEX_WINHTTP_FUNCTIONS(ROW)                                        \
  ROW(WinHttpOpen, open)                                                     \
  ROW(WinHttpConnect, connect)                                               \
  ROW(WinHttpOpenRequest, openRequest)                                       \
  ROW(WinHttpSetOption, setOption)                                           \
  ROW(WinHttpQueryOption, queryOption)                                       \
  ROW(WinHttpSetTimeouts, setTimeouts)                                       \
  ROW(WinHttpSendRequest, sendRequest)                                       \
  ROW(WinHttpReceiveResponse, receiveResponse)                               \
  ROW(WinHttpQueryHeaders, queryHeaders)                                     \
  ROW(WinHttpQueryAuthSchemes, queryAuthSchemes)                             \
  ROW(WinHttpSetCredentials, setCredentials)                                 \
  ROW(WinHttpQueryDataAvailable, queryDataAvailable)                         \
  ROW(WinHttpReadData, readData)                                             \
  ROW(WinHttpCloseHandle, closeHandle)                                       \
  ROW(WinHttpCrackUrl, crackUrl)                                             \
  ROW(WinHttpGetIEProxyConfigForCurrentUser, getIEProxyConfigForCurrentUser) \
  ROW(WinHttpGetProxyForUrl, getProxyForUrl)

struct WinHttpApi {
  QUIBEX_WINHTTP_FUNCTIONS(QUIBEX_SYSTEM_FUNCTION_MEMBER)
};

// Loads winhttp.dll from the system folder once and returns its functions; raises
// DownloaderError(Internal) with the system's error when the DLL or one of them is missing.
const WinHttpApi& winHttp();

}  // namespace quibex::downloader
