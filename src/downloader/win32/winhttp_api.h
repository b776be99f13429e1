// The WinHTTP functions the fetch uses, taken from winhttp.dll in the system folder when the
// fetch starts. The program never imports winhttp.dll: it is no known DLL, so a static import
// would be looked for in the program's own folder first, where a planted copy would be loaded.
#pragma once

// clang-format off
#include "platform/win32/windows_api.h"
#include <winhttp.h>
// clang-format on

#include <string>

namespace quibex::downloader {

struct WinHttpApi {
  decltype(&::WinHttpOpen) open;
  decltype(&::WinHttpConnect) connect;
  decltype(&::WinHttpOpenRequest) openRequest;
  decltype(&::WinHttpSetOption) setOption;
  decltype(&::WinHttpQueryOption) queryOption;
  decltype(&::WinHttpSetTimeouts) setTimeouts;
  decltype(&::WinHttpSendRequest) sendRequest;
  decltype(&::WinHttpReceiveResponse) receiveResponse;
  decltype(&::WinHttpQueryHeaders) queryHeaders;
  decltype(&::WinHttpQueryAuthSchemes) queryAuthSchemes;
  decltype(&::WinHttpSetCredentials) setCredentials;
  decltype(&::WinHttpQueryDataAvailable) queryDataAvailable;
  decltype(&::WinHttpReadData) readData;
  decltype(&::WinHttpCloseHandle) closeHandle;
  decltype(&::WinHttpCrackUrl) crackUrl;
  decltype(&::WinHttpGetIEProxyConfigForCurrentUser) getIEProxyConfigForCurrentUser;
  decltype(&::WinHttpGetProxyForUrl) getProxyForUrl;
};

// Loads winhttp.dll from the system folder once and returns its functions; raises
// DownloaderError(Internal) with the system's error when the DLL or one of them is missing.
const WinHttpApi& winHttp();

}  // namespace quibex::downloader
