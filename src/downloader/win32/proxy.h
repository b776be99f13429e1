// The fetch's WinHTTP session and the system's proxy for it: chosen by WinHTTP itself where
// Windows can (8.1 and later), and before that from the user's proxy configuration, as the
// system's own browser takes it.
#pragma once

#include <string>

#include "downloader/win32/watchdog.h"
#include "downloader/win32/winhttp_api.h"

namespace quibex::downloader {

class ProxiedSession {
 public:
  // Opens the fetch's WinHTTP session with the system's proxy, in the watchdog's care.
  ProxiedSession(const WinHttpApi& api, Watchdog& watchdog, const std::wstring& userAgent);

  HINTERNET handle() const { return session_.get(); }

  // Sets the proxy for one request to url, where the session does not choose it itself: the
  // proxy that auto-detection or the configuration script names for url, else the user's named
  // proxy, else the machine's WinHTTP proxy that the session has by default.
  void applyProxyTo(HINTERNET request, const std::wstring& url) const;

 private:
  const WinHttpApi& api_;
  // Set while the session opens, before anything else here.
  bool automatic_;
  WatchedHandle session_;
  bool autoDetect_ = false;
  std::wstring configurationScript_;
  std::wstring namedProxy_;
  std::wstring bypass_;
};

}  // namespace quibex::downloader
