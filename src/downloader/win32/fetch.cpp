// The requests of the fetch on WinHTTP: the system's proxy and certificate checks, TLS 1.2 and
// 1.3, WinHTTP's own redirects off (the fetch's rules follow them), and the deadline over every
// step.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloader/download_failure.h"
#include "downloader/http_exchange.h"
#include "downloader/win32/proxy.h"
#include "downloader/win32/watchdog.h"
#include "downloader/win32/win32_downloader_system.h"
#include "downloader/win32/winhttp_api.h"
#include "platform/win32/text_encoding.h"
#include "text_util/ascii_text.h"

namespace quibex::downloader {

namespace {

constexpr DWORD kBlockBytes = 64 * 1024;
constexpr std::chrono::milliseconds kTimerSlack{100};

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
    throw DownloaderError(whenBad, static_cast<long>(GetLastError()),
                          "not an http address: " + utf8FromWide(url));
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
  throw DownloaderError(DownloadFailure::Tls, static_cast<long>(GetLastError()),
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
  if (!value) return std::nullopt;
  return readDecimal(fromWide(*value));
}

// Whether the answer came from the server, through the TLS connection to it: only then has the
// request a server certificate. A proxy answers CONNECT before any TLS, so a 407 without one is
// the proxy's; a 407 from the server, or from a redirect's target, has one.
bool answeredOverTls(const WinHttpApi& api, HINTERNET request) {
  WINHTTP_CERTIFICATE_INFO certificate{};
  DWORD size = sizeof certificate;
  if (api.queryOption(request, WINHTTP_OPTION_SECURITY_CERTIFICATE_STRUCT, &certificate, &size) ==
      0) {
    return false;
  }
  for (LPWSTR text :
       {certificate.lpszSubjectInfo, certificate.lpszIssuerInfo, certificate.lpszProtocolName,
        certificate.lpszSignatureAlgName, certificate.lpszEncryptionAlgName}) {
    if (text != nullptr) LocalFree(text);
  }
  return true;
}

// A proxy that asks for the user's Windows logon (Negotiate or NTLM) gets it, once: it never
// carries a password. A proxy that asks for a name and password gets nothing, and nobody but the
// proxy that this request goes through gets anything.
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

// WinHTTP decodes a chunked body itself and, at least under Wine, ends the reading of one whose
// connection closed before its last chunk as if it were whole; it never tells the two apart.
// So every body read here is Unmarked, and only its announced length can make it whole.
void readBody(const WinHttpApi& api, const Watchdog& watchdog, HINTERNET request,
              AnswerReader& reader) {
  std::vector<char> block(kBlockBytes);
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
    if (available == 0 && std::chrono::steady_clock::now() - began + kTimerSlack >= left) {
      Watchdog::raiseDeadline();
    }
    if (available == 0) return;
    DWORD read = 0;
    watchdog.check(api.readData(request, block.data(), std::min(available, kBlockBytes), &read),
                   "receiving the list");
    if (read == 0) return;
    reader.body(std::span<const char>(block.data(), read));
  }
}

// The requests of one fetch in one WinHTTP session, under one watchdog.
class WinHttpSession : public HttpSession {
 public:
  explicit WinHttpSession(const FetchSettings& settings)
      : api_(winHttp()),
        watchdog_(api_, settings.deadline),
        session_(api_, watchdog_, wideFromUtf8(settings.userAgent)) {
    enableTls(api_, session_.handle());
  }

  BodyEnd get(const std::string& url, AddressSource source, AnswerReader& reader) override;

 private:
  const WinHttpApi& api_;
  Watchdog watchdog_;
  const ProxiedSession session_;
};

BodyEnd WinHttpSession::get(const std::string& url, AddressSource source, AnswerReader& reader) {
  // An address of the settings is this program's own; a redirect's was checked only as a text.
  const Target target =
      crack(api_, wideFromUtf8(url),
            source == AddressSource::Settings ? DownloadFailure::Internal
                                              : DownloadFailure::Redirect);
  const WatchedHandle connection(
      watchdog_, api_.connect(session_.handle(), target.host.c_str(), target.port, 0),
      "connecting");
  const WatchedHandle request(
      watchdog_,
      api_.openRequest(connection.get(), L"GET", target.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                       WINHTTP_DEFAULT_ACCEPT_TYPES, target.secure ? WINHTTP_FLAG_SECURE : 0),
      "opening the request");
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  watchdog_.check(api_.setOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects,
                                 sizeof noRedirects),
                  "turning WinHTTP's own redirects off");
  // The proxy's discovery downloads its script within the session's timeouts, where Windows
  // applies them; where it does not, the watchdog closes the session at the deadline, and where
  // even that is ignored, the program's entry point ends the run.
  limitTimeouts(api_, watchdog_, session_.handle());
  session_.applyProxyTo(request.get(), target.url);

  DWORD status = 0;
  for (bool loggedOn = false;;) {
    limitTimeouts(api_, watchdog_, request.get());
    watchdog_.check(api_.sendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                     WINHTTP_NO_REQUEST_DATA, 0, 0, 0),
                    "sending the request");
    limitTimeouts(api_, watchdog_, request.get());
    watchdog_.check(api_.receiveResponse(request.get(), nullptr), "receiving the answer");
    status = statusCode(api_, watchdog_, request.get());
    // A 407 from the server itself is its answer, for the fetch's rules to refuse; an http
    // address (one a build allowed) cannot show where its 407 came from, and logs on nowhere.
    if (status != 407 || !target.secure || answeredOverTls(api_, request.get())) break;
    if (loggedOn || !logOnToProxy(api_, request.get())) {
      throw DownloaderError(DownloadFailure::Connection, 407, "the proxy refused the request");
    }
    loggedOn = true;
  }

  AnswerHead head;
  head.status = static_cast<long>(status);
  if (const std::optional<std::wstring> location =
          header(api_, request.get(), WINHTTP_QUERY_LOCATION)) {
    head.location = utf8FromWide(*location);
  }
  head.contentLength = contentLength(api_, request.get());
  if (reader.head(head)) readBody(api_, watchdog_, request.get(), reader);
  return BodyEnd::Unmarked;
}

}  // namespace

std::unique_ptr<HttpSession> Win32DownloaderSystem::openSession(const FetchSettings& settings) {
  return std::make_unique<WinHttpSession>(settings);
}

}  // namespace quibex::downloader
