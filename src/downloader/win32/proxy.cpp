// The fetch's session with the system's proxy, by WinHTTP's automatic proxy or by the user's
// configuration.
#include "downloader/win32/proxy.h"

namespace quibex::downloader {

namespace {

// WinHTTP chooses the proxy itself, with the user's and the system's settings, PAC files,
// failover and proxy authentication, from Windows 8.1 on; an older one refuses the access type.
// The manifest names Windows 8.1 and 10 as supported, so the version is told truly.
bool windowsHasAutomaticProxy() {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = 6;
  wanted.dwMinorVersion = 3;
  ULONGLONG condition = 0;
  condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
  condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, condition) != 0;
}

HINTERNET openSession(const WinHttpApi& api, const std::wstring& userAgent, bool& automatic) {
  if (windowsHasAutomaticProxy()) {
    const HINTERNET session = api.open(userAgent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) {
      automatic = session != nullptr;
      return session;
    }
  }
  automatic = false;
  return api.open(userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                  WINHTTP_NO_PROXY_BYPASS, 0);
}

// WinHTTP allocates the strings it hands the caller with GlobalAlloc.
void freeWinHttpString(LPWSTR text) {
  if (text != nullptr) GlobalFree(text);
}

// A copy of a string that WinHTTP handed the caller, which it frees.
std::wstring copyAndFree(LPWSTR text) {
  std::wstring copy = text != nullptr ? std::wstring(text) : std::wstring();
  freeWinHttpString(text);
  return copy;
}

}  // namespace

ProxiedSession::ProxiedSession(const WinHttpApi& api, Watchdog& watchdog,
                               const std::wstring& userAgent)
    : api_(api), session_(watchdog, openSession(api, userAgent, automatic_), "opening WinHTTP") {
  if (automatic_) return;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG configuration{};
  // A user without a configuration of their own has the machine's WinHTTP proxy.
  if (api_.getIEProxyConfigForCurrentUser(&configuration) == 0) return;
  autoDetect_ = configuration.fAutoDetect != 0;
  configurationScript_ = copyAndFree(configuration.lpszAutoConfigUrl);
  namedProxy_ = copyAndFree(configuration.lpszProxy);
  bypass_ = copyAndFree(configuration.lpszProxyBypass);
}

void ProxiedSession::applyProxyTo(HINTERNET request, const std::wstring& url) const {
  if (automatic_) return;
  if (autoDetect_ || !configurationScript_.empty()) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    options.dwFlags = (autoDetect_ ? WINHTTP_AUTOPROXY_AUTO_DETECT : 0) |
                      (configurationScript_.empty() ? 0 : WINHTTP_AUTOPROXY_CONFIG_URL);
    options.dwAutoDetectFlags =
        autoDetect_ ? WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A : 0;
    options.lpszAutoConfigUrl =
        configurationScript_.empty() ? nullptr : configurationScript_.c_str();
    WINHTTP_PROXY_INFO found{};
    // The script's server is asked for the user's logon only when it demands it, as WinHTTP's
    // documentation advises.
    BOOL answered = api_.getProxyForUrl(handle(), url.c_str(), &options, &found);
    if (answered == 0 && GetLastError() == ERROR_WINHTTP_LOGIN_FAILURE) {
      options.fAutoLogonIfChallenged = TRUE;
      answered = api_.getProxyForUrl(handle(), url.c_str(), &options, &found);
    }
    if (answered != 0) {
      api_.setOption(request, WINHTTP_OPTION_PROXY, &found, sizeof found);
      freeWinHttpString(found.lpszProxy);
      freeWinHttpString(found.lpszProxyBypass);
      return;
    }
    // No script found or none that answers: the user's named proxy, if any, as browsers do.
  }
  if (!namedProxy_.empty()) {
    WINHTTP_PROXY_INFO named{};
    named.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    named.lpszProxy = const_cast<LPWSTR>(namedProxy_.c_str());
    named.lpszProxyBypass = bypass_.empty() ? nullptr : const_cast<LPWSTR>(bypass_.c_str());
    api_.setOption(request, WINHTTP_OPTION_PROXY, &named, sizeof named);
  }
}

}  // namespace quibex::downloader
