// The fetch on libcurl: https only, the environment's proxy as curl takes it, the system's
// certificate store, the limit and the deadline.
#include <curl/curl.h>

#include <exception>
#include <memory>
#include <string>

#include "downloader/download_failure.h"
#include "downloader/fetch.h"

namespace quibex::downloader {

namespace {

// The one translation of libcurl's codes into the downloader's failure kinds.
DownloadFailure failureKind(CURLcode code, bool redirected) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return DownloadFailure::NameLookup;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return DownloadFailure::Tls;
    case CURLE_HTTP_RETURNED_ERROR:
      return DownloadFailure::HttpStatus;
    case CURLE_FILESIZE_EXCEEDED:
      return DownloadFailure::TooLarge;
    case CURLE_OPERATION_TIMEDOUT:
      return DownloadFailure::Deadline;
    case CURLE_TOO_MANY_REDIRECTS:
      return DownloadFailure::Redirect;
    // The first address is https (or an http:// one the build allowed), so a protocol that is
    // not allowed can only come from a redirect.
    case CURLE_UNSUPPORTED_PROTOCOL:
      return redirected ? DownloadFailure::Redirect : DownloadFailure::Internal;
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return DownloadFailure::Internal;
    // Everything else goes wrong on the way: no connection, to the server or through the proxy,
    // or one that broke off (CURLE_PARTIAL_FILE: closed in the middle of the body).
    default:
      return DownloadFailure::Connection;
  }
}

struct Transfer {
  CURL* handle;
  BodySink& sink;
  bool started = false;
  std::exception_ptr failure;  // raised by the sink, passed on once libcurl has returned
};

long responseCode(CURL* handle) {
  long code = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

[[noreturn]] void raiseStatus(long status) {
  throw FetchFailure(DownloadFailure::HttpStatus, status,
                     "the server answered with status " + std::to_string(status));
}

// libcurl hands over the body of the final answer only; redirects it follows are not passed on.
// A status that is no error but not 200 either (204, 206, an unfollowed 3xx) ends the fetch at
// the first bytes, before anything is written.
std::size_t receive(char* bytes, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  try {
    if (!transfer.started) {
      transfer.started = true;
      const long status = responseCode(transfer.handle);
      if (status != 200) raiseStatus(status);
      curl_off_t announced = -1;
      curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      if (announced >= 0) transfer.sink.lengthKnown(static_cast<std::uint64_t>(announced));
    }
    transfer.sink.received({bytes, length});
    return length;
  } catch (...) {
    transfer.failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

struct HandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

void setOption(CURL* handle, CURLoption option, auto value) {
  const CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) {
    throw FetchFailure(DownloadFailure::Internal, code,
                       std::string("setting up libcurl: ") + curl_easy_strerror(code));
  }
}

}  // namespace

void fetchList(const FetchSettings& settings, BodySink& sink) {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) {
    throw FetchFailure(DownloadFailure::Internal, initialised, "libcurl could not be set up");
  }
  const std::unique_ptr<CURL, HandleDeleter> owner(curl_easy_init());
  CURL* handle = owner.get();
  if (!handle) throw FetchFailure(DownloadFailure::Internal, 0, "libcurl could not be set up");

  Transfer transfer{handle, sink, false, nullptr};
  char message[CURL_ERROR_SIZE] = {};
  setOption(handle, CURLOPT_ERRORBUFFER, message);
  setOption(handle, CURLOPT_URL, settings.url.c_str());
  // http only where the build allowed it for the first address; redirects go to https alone.
  setOption(handle, CURLOPT_PROTOCOLS_STR,
            settings.url.starts_with("http://") ? "http,https" : "https");
  setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  setOption(handle, CURLOPT_FOLLOWLOCATION, 1L);
  setOption(handle, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  // Certificates are checked against the system's store, libcurl's default, which is not
  // replaced here; TLS below 1.2 is refused.
  setOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  setOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  setOption(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // libcurl takes the proxy from https_proxy, all_proxy and no_proxy itself.
  setOption(handle, CURLOPT_FAILONERROR, 1L);
  // The announced length is refused early by libcurl; the sink counts what really arrives.
  setOption(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBytes));
  setOption(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.deadline.count()));
  setOption(handle, CURLOPT_NOSIGNAL, 1L);
  setOption(handle, CURLOPT_USERAGENT, settings.userAgent.c_str());
  setOption(handle, CURLOPT_WRITEFUNCTION, receive);
  setOption(handle, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(handle);
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  if (code != CURLE_OK) {
    long redirects = 0;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
    const DownloadFailure kind = failureKind(code, redirects > 0);
    const long systemCode =
        kind == DownloadFailure::HttpStatus ? responseCode(handle) : static_cast<long>(code);
    throw FetchFailure(kind, systemCode, message[0] ? message : curl_easy_strerror(code));
  }
  // An answer without a body never reached receive().
  if (const long status = responseCode(handle); status != 200) raiseStatus(status);
}

}  // namespace quibex::downloader
