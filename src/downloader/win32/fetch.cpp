// The fetch on WinHTTP: https only, the system's proxy and certificate checks, TLS 1.2 and 1.3,
// redirects followed here (at most 5, and only to https), only a 200 answer, and the deadline
// over the whole fetch.
#include "downloader/fetch.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "downloader/download_failure.h"
#include "downloader/win32/proxy.h"
#include "downloader/win32/watchdog.h"
#include "downloader/win32/winhttp_api.h"
#include "platform/win32/text_encoding.h"

namespace quibex::downloader {

namespace {

constexpr DWORD kBlockBytes = 64 * 1024;
constexpr std::chrono::milliseconds kTimerSlack{100};

std::string narrow(const std::wstring& text) { return toUtf8(fromWide(text)); }

// An address as WinHTTP takes it apart.
struct Target {
  std::wstring url;
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query, without the fragment
};

Target crack(const WinHttpApi& api, const std::wstring& url, DownloadFailure whenBad) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (api.crackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) == 0 ||
      (parts.nScheme != INTERNET_SCHEME_HTTPS && parts.nScheme != INTERNET_SCHEME_HTTP) ||
      parts.dwHostNameLength == 0) {
    throw FetchFailure(whenBad, static_cast<long>(GetLastError()),
                       "not an http address: " + narrow(url));
  }
  Target target;
  target.url = url;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  target.path = target.path.substr(0, target.path.find(L'#'));
  if (target.path.empty()) target.path = L"/";
  return target;
}

// The address that a Location header names, read against the address that answered with it:
// absolute, without a scheme ("//host/path"), from the root ("/path"), or beside the answering
// path ("name").
std::wstring resolve(const Target& base, const std::wstring& location) {
  const std::size_t colon = location.find(L':');
  if (colon != std::wstring::npos && location.find_first_of(L"/?#") > colon) return location;
  const std::wstring scheme = base.secure ? L"https:" : L"http:";
  if (location.rfind(L"//", 0) == 0) return scheme + location;
  const bool defaultPort = base.port == (base.secure ? INTERNET_DEFAULT_HTTPS_PORT
                                                     : INTERNET_DEFAULT_HTTP_PORT);
  const std::wstring origin =
      scheme + L"//" + base.host + (defaultPort ? L"" : L":" + std::to_wstring(base.port));
  if (location.rfind(L"/", 0) == 0) return origin + location;
  const std::wstring path = base.path.substr(0, base.path.find(L'?'));
  return origin + path.substr(0, path.rfind(L'/') + 1) + location;
}

// TLS 1.2 is switched on by name: Windows 7 leaves it off for WinHTTP unless told. TLS 1.3 is
// asked for too; a Windows that does not know it refuses the pair, and gets TLS 1.2 alone. The
// older versions stay off.
void enableTls(const WinHttpApi& api, HINTERNET session) {
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (api.setOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    return;
  }
  protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
  if (api.setOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    return;
  }
  throw FetchFailure(DownloadFailure::Tls, static_cast<long>(GetLastError()),
                     "this Windows offers WinHTTP no TLS 1.2");
}

// Every step of a request waits no longer than the time left, which it returns.
std::chrono::milliseconds limitTimeouts(const WinHttpApi& api, const Watchdog& watchdog,
                                        HINTERNET request) {
  const int left = watchdog.millisecondsLeft();
  watchdog.check(api.setTimeouts(request, left, left, left, left), "setting the timeouts");
  return std::chrono::milliseconds(left);
}

DWORD statusCode(const WinHttpApi& api, const Watchdog& watchdog, HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  watchdog.check(api.queryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                  WINHTTP_NO_HEADER_INDEX),
                 "reading the answer's status");
  return status;
}

std::optional<std::wstring> header(const WinHttpApi& api, HINTERNET request, DWORD which) {
  DWORD size = 0;
  api.queryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                   WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::vector<wchar_t> value(size / sizeof(wchar_t) + 1);
  if (api.queryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                       WINHTTP_NO_HEADER_INDEX) == 0) {
    return std::nullopt;
  }
  return std::wstring(value.data(), size / sizeof(wchar_t));
}

// The announced length; one too large to count is taken as the largest, which no limit allows.
std::optional<std::uint64_t> contentLength(const WinHttpApi& api, HINTERNET request) {
  const std::optional<std::wstring> value = header(api, request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!value || value->empty()) return std::nullopt;
  std::uint64_t length = 0;
  for (const wchar_t c : *value) {
    if (c < L'0' || c > L'9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - L'0');
    if (length > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    length = length * 10 + digit;
  }
  return length;
}

// A proxy that asks for the user's Windows logon (Negotiate or NTLM) gets it, once: it never
// carries a password. A proxy that asks for a name and password gets nothing.
bool logOnToProxy(const WinHttpApi& api, HINTERNET request) {
  DWORD supported = 0;
  DWORD first = 0;
  DWORD target = 0;
  if (api.queryAuthSchemes(request, &supported, &first, &target) == 0 ||
      target != WINHTTP_AUTH_TARGET_PROXY) {
    return false;
  }
  const DWORD scheme = (supported & WINHTTP_AUTH_SCHEME_NEGOTIATE) != 0 ? WINHTTP_AUTH_SCHEME_NEGOTIATE
                       : (supported & WINHTTP_AUTH_SCHEME_NTLM) != 0    ? WINHTTP_AUTH_SCHEME_NTLM
                                                                        : 0;
  if (scheme == 0) return false;
  DWORD policy = WINHTTP_AUTOLOGON_SECURITY_LEVEL_LOW;
  api.setOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &policy, sizeof policy);
  return api.setCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, nullptr, nullptr,
                            nullptr) != 0;
}

void readBody(const WinHttpApi& api, const Watchdog& watchdog, HINTERNET request,
              BodySink& sink) {
  const std::optional<std::uint64_t> announced = contentLength(api, request);
  if (announced) sink.lengthKnown(*announced);
  std::vector<char> block(kBlockBytes);
  std::uint64_t total = 0;
  for (;;) {
    // Only what has arrived is read, so that each step returns as soon as some bytes are there
    // and the deadline is looked at between them: a read of a whole block may otherwise wait
    // for all of it from a server that sends a byte now and then.
    const std::chrono::milliseconds left = limitTimeouts(api, watchdog, request);
    const auto began = std::chrono::steady_clock::now();
    DWORD available = 0;
    watchdog.check(api.queryDataAvailable(request, &available), "receiving the list");
    // Wine ends a step that ran into its timeout, the time that was left, as if the body had
    // ended; its timer may fire a little early.
    if (available == 0 && announced && total != *announced &&
        std::chrono::steady_clock::now() - began + kTimerSlack >= left) {
      Watchdog::raiseDeadline();
    }
    if (available == 0) break;
    DWORD read = 0;
    watchdog.check(api.readData(request, block.data(), std::min(available, kBlockBytes), &read),
                   "receiving the list");
    if (read == 0) break;
    total += read;
    sink.received(std::span<const char>(block.data(), read));
  }
  // A connection that ends before the announced length has given a part of the list only.
  if (announced && total != *announced) {
    throw FetchFailure(DownloadFailure::Connection, ERROR_WINHTTP_CONNECTION_ERROR,
                       "the connection ended after " + std::to_string(total) + " of the " +
                           std::to_string(*announced) + " bytes announced");
  }
}

bool isRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request: the body delivered to sink for a 200 answer, or the address a redirect names.
std::optional<std::wstring> fetchOnce(const WinHttpApi& api, Watchdog& watchdog,
                                      const SystemProxy& proxy, const Target& target,
                                      BodySink& sink) {
  const WatchedHandle connection(
      watchdog, api.connect(proxy.session(), target.host.c_str(), target.port, 0),
      "connecting");
  const WatchedHandle request(
      watchdog,
      api.openRequest(connection.get(), L"GET", target.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                      WINHTTP_DEFAULT_ACCEPT_TYPES, target.secure ? WINHTTP_FLAG_SECURE : 0),
      "opening the request");
  // Redirects are followed here, where each new address is checked before it is asked.
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  watchdog.check(api.setOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects,
                               sizeof noRedirects),
                 "turning WinHTTP's own redirects off");
  proxy.applyTo(request.get(), target.url);

  DWORD status = 0;
  for (bool loggedOn = false;;) {
    limitTimeouts(api, watchdog, request.get());
    watchdog.check(api.sendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                   WINHTTP_NO_REQUEST_DATA, 0, 0, 0),
                   "sending the request");
    limitTimeouts(api, watchdog, request.get());
    watchdog.check(api.receiveResponse(request.get(), nullptr), "receiving the answer");
    status = statusCode(api, watchdog, request.get());
    if (status != 407 || loggedOn || !logOnToProxy(api, request.get())) break;
    loggedOn = true;
  }

  if (status == 200) {
    readBody(api, watchdog, request.get(), sink);
    return std::nullopt;
  }
  if (isRedirect(status)) {
    std::optional<std::wstring> location = header(api, request.get(), WINHTTP_QUERY_LOCATION);
    if (!location || location->empty()) {
      throw FetchFailure(DownloadFailure::Redirect, static_cast<long>(status),
                         "a redirect without an address");
    }
    return location;
  }
  if (status == 407) {
    throw FetchFailure(DownloadFailure::Connection, 407, "the proxy refused the request");
  }
  throw FetchFailure(DownloadFailure::HttpStatus, static_cast<long>(status),
                     "the server answered with status " + std::to_string(status));
}

}  // namespace

void fetchList(const FetchSettings& settings, BodySink& sink) {
  const WinHttpApi& api = winHttp();
  Watchdog watchdog(api, settings.deadline);
  const SystemProxy proxy(api, watchdog, wideFromUtf8(settings.userAgent));
  enableTls(api, proxy.session());

  std::wstring url = wideFromUtf8(settings.url);
  for (int redirects = 0;; ++redirects) {
    // The built-in address was checked when the program was built; a redirect's was not.
    const Target target =
        crack(api, url, redirects == 0 ? DownloadFailure::Internal : DownloadFailure::Redirect);
    if (redirects > 0 && !target.secure) {
      throw FetchFailure(DownloadFailure::Redirect, 0,
                         "redirected to an address that is not https: " + narrow(url));
    }
    const std::optional<std::wstring> next = fetchOnce(api, watchdog, proxy, target, sink);
    if (!next) return;
    if (redirects == kMaxRedirects) {
      throw FetchFailure(DownloadFailure::Redirect, 0,
                         "more than " + std::to_string(kMaxRedirects) + " redirects");
    }
    url = resolve(target, *next);
  }
}

}  // namespace quibex::downloader
