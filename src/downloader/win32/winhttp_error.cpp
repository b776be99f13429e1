// The one switch from WinHTTP's error codes to the downloader's failure kinds.
#include "downloader/win32/winhttp_error.h"

#include "downloader/win32/winhttp_api.h"

namespace quibex::downloader {

namespace {

// WSAETIMEDOUT, which Wine passes on from the socket for a receive that ran into its timeout.
constexpr DWORD kSocketTimedOut = 10060;

DownloadFailure failureKindOf(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return DownloadFailure::NameLookup;
    // Windows names the certificate's fault (12175 with its detail, or one code of its own);
    // Wine says 12157 for every one of them.
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return DownloadFailure::Tls;
    // Every step runs with a timeout no longer than the time left, so a timeout is the deadline.
    case ERROR_WINHTTP_TIMEOUT:
    case kSocketTimedOut:
      return DownloadFailure::Deadline;
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return DownloadFailure::Redirect;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_INVALID_PARAMETER:
    case ERROR_WINHTTP_INTERNAL_ERROR:
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_OPTION:
    case ERROR_WINHTTP_OPTION_NOT_SETTABLE:
    case ERROR_WINHTTP_INCORRECT_HANDLE_TYPE:
    case ERROR_WINHTTP_INCORRECT_HANDLE_STATE:
      return DownloadFailure::Internal;
    // Everything else goes wrong on the way: no connection, to the server or through the proxy
    // (12029), one that broke off (12030), an answer that is no HTTP (12152).
    default:
      return DownloadFailure::Connection;
  }
}

}  // namespace

void raiseWinHttpFailure(const std::string& step, DWORD error) {
  throw DownloaderError(failureKindOf(error), static_cast<long>(error),
                        step + ": WinHTTP error " + std::to_string(error));
}

}  // namespace quibex::downloader
