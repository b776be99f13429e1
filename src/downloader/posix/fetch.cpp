// The requests of the fetch on libcurl: https only, the environment's proxy as curl takes it,
// the system's certificate store, and the deadline over every step.
#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "downloader/download_failure.h"
#include "downloader/http_exchange.h"
#include "downloader/posix/posix_downloader_system.h"

namespace quibex::downloader {

namespace {

// The one translation of libcurl's codes into the downloader's failure kinds.
DownloadFailure failureKind(CURLcode code) {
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
    case CURLE_OPERATION_TIMEDOUT:
      return DownloadFailure::Deadline;
    // Redirects are checked before they are asked (fetch_rules.cpp), so an address that libcurl
    // refuses is this program's fault.
    case CURLE_UNSUPPORTED_PROTOCOL:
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

bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) {
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lowerCase[i]) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// One request's answer as libcurl hands it over: the head line by line, then the body.
struct Transfer {
  CURL* handle;
  AnswerReader& reader;
  std::optional<std::string> location;
  bool chunked = false;
  bool headDelivered = false;
  bool bodyWanted = false;
  std::exception_ptr failure;  // raised by the reader, passed on once libcurl has returned
};

long responseCode(CURL* handle) {
  long code = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// The head goes to the reader at the empty line that ends it, once: the trailers of a chunked
// body end with an empty line too. A proxy's answer to CONNECT is never passed here
// (CURLOPT_SUPPRESS_CONNECT_HEADERS), and an informational answer (1xx) is passed over for the
// one that follows it.
std::size_t receiveHeader(char* bytes, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  const std::string_view line(bytes, length);
  try {
    if (line.starts_with("HTTP/")) {
      transfer.location.reset();
      transfer.chunked = false;
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      const std::string_view name = line.substr(0, colon);
      const std::string_view value = trimmed(line.substr(colon + 1));
      if (equalsIgnoringCase(name, "location")) transfer.location = std::string(value);
      // The only transfer coding an HTTP/1.1 server may send to a client that asked for none.
      if (equalsIgnoringCase(name, "transfer-encoding")) {
        transfer.chunked = equalsIgnoringCase(trimmed(value), "chunked");
      }
    } else if (trimmed(line).empty() && !transfer.headDelivered &&
               responseCode(transfer.handle) >= 200) {
      AnswerHead head;
      head.status = responseCode(transfer.handle);
      head.location = transfer.location;
      curl_off_t announced = -1;
      curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      if (announced >= 0) head.contentLength = static_cast<std::uint64_t>(announced);
      transfer.headDelivered = true;
      transfer.bodyWanted = transfer.reader.head(head);
      // A body that is not wanted ends the transfer here.
      if (!transfer.bodyWanted) return 0;
    }
    return length;
  } catch (...) {
    transfer.failure = std::current_exception();
    return 0;
  }
}

std::size_t receiveBody(char* bytes, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  if (!transfer.bodyWanted) return CURL_WRITEFUNC_ERROR;
  try {
    transfer.reader.body({bytes, length});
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
    throw DownloaderError(DownloadFailure::Internal, code,
                          std::string("setting up libcurl: ") + curl_easy_strerror(code));
  }
}

// The requests of one fetch on one easy handle, which keeps its connection from one to the next.
class CurlSession : public HttpSession {
 public:
  explicit CurlSession(const FetchSettings& settings);
  BodyEnd get(const std::string& url, AddressSource source, AnswerReader& reader) override;

 private:
  const std::chrono::steady_clock::time_point end_;
  std::unique_ptr<CURL, HandleDeleter> handle_;
  char message_[CURL_ERROR_SIZE] = {};
};

CurlSession::CurlSession(const FetchSettings& settings)
    : end_(std::chrono::steady_clock::now() + settings.deadline) {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) {
    throw DownloaderError(DownloadFailure::Internal, initialised, "libcurl could not be set up");
  }
  handle_.reset(curl_easy_init());
  CURL* handle = handle_.get();
  if (!handle) throw DownloaderError(DownloadFailure::Internal, 0, "libcurl could not be set up");
  setOption(handle, CURLOPT_ERRORBUFFER, message_);
  // Certificates are checked against the system's store, libcurl's default, which is not
  // replaced here; TLS below 1.2 is refused.
  setOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  setOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  setOption(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // libcurl takes the proxy from https_proxy, all_proxy and no_proxy itself; the answer to its
  // CONNECT is the proxy's, not the server's.
  setOption(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  setOption(handle, CURLOPT_NOSIGNAL, 1L);
  // The name is looked up on a thread of libcurl's, which getaddrinfo may hold far beyond the
  // deadline; libcurl gives up on the lookup at the deadline all the same, but would then wait
  // for the thread at its clean-up. Told to exit quickly, it leaves the thread behind instead,
  // and the process ends it.
  setOption(handle, CURLOPT_QUICK_EXIT, 1L);
  setOption(handle, CURLOPT_USERAGENT, settings.userAgent.c_str());
  setOption(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
  setOption(handle, CURLOPT_WRITEFUNCTION, receiveBody);
}

BodyEnd CurlSession::get(const std::string& url, AddressSource source, AnswerReader& reader) {
  CURL* handle = handle_.get();
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    throw DownloaderError(DownloadFailure::Deadline, CURLE_OPERATION_TIMEDOUT,
                          "the deadline passed before the whole list arrived");
  }
  Transfer transfer{handle, reader, std::nullopt, false, false, false, nullptr};
  message_[0] = '\0';
  setOption(handle, CURLOPT_URL, url.c_str());
  // http only where the build allowed it for the settings' address; redirects go to https alone.
  setOption(handle, CURLOPT_PROTOCOLS_STR,
            source == AddressSource::Settings && url.starts_with("http://") ? "http,https"
                                                                             : "https");
  setOption(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  setOption(handle, CURLOPT_HEADERDATA, &transfer);
  setOption(handle, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(handle);
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  if (transfer.headDelivered && !transfer.bodyWanted) return BodyEnd::Unmarked;
  if (code != CURLE_OK) {
    throw DownloaderError(failureKind(code), static_cast<long>(code),
                          message_[0] ? message_ : curl_easy_strerror(code));
  }
  // libcurl refuses a chunked body that ends before its last chunk, and an HTTP/2 stream that
  // ends before its end is marked.
  long version = 0;
  curl_easy_getinfo(handle, CURLINFO_HTTP_VERSION, &version);
  return transfer.chunked || version >= CURL_HTTP_VERSION_2_0 ? BodyEnd::Marked : BodyEnd::Unmarked;
}

}  // namespace

std::unique_ptr<HttpSession> PosixDownloaderSystem::openSession(const FetchSettings& settings) {
  return std::make_unique<CurlSession>(settings);
}

}  // namespace quibex::downloader
