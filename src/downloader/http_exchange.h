// One request and its answer, implemented once per system (posix/fetch.cpp on libcurl,
// win32/fetch.cpp on WinHTTP). A backend only moves bytes: which answers count, where a redirect
// leads and when a body is whole are the fetch's rules (fetch_rules.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quibex::downloader {

// The head of the server's answer: never a proxy's, nor an informational (1xx) one.
struct AnswerHead {
  long status = 0;
  std::optional<std::string> location;         // the Location header as sent, in UTF-8
  std::optional<std::uint64_t> contentLength;  // the length announced; the largest when too large
};

// How the reading of a body ended, as far as the system can tell.
enum class BodyEnd {
  // The stream marked the end: the last chunk of a chunked body, or the end of an HTTP/2 stream.
  Marked,
  // The reading ended with the connection, or the system does not say whether the end was marked.
  Unmarked,
};

// What the fetch makes of an answer, called by the backend as it arrives.
class AnswerReader {
 public:
  virtual ~AnswerReader() = default;
  // Once the head is there. True when the body is wanted; false ends the exchange there.
  virtual bool head(const AnswerHead& head) = 0;
  // The body's bytes as they arrive, only after head said that it wants them.
  virtual void body(std::span<const char> bytes) = 0;
};

// Where the address of a request comes from, which decides what the backend lets it be.
enum class AddressSource {
  // The fetch's own address, or its signature's beside it: http:// only where the settings have
  // it (a build allowed it), and one that the system cannot take apart is this program's fault.
  Settings,
  // A redirect's target, which the fetch's rules let through to https alone.
  Redirect,
};

// The requests of one fetch, sharing its deadline, its proxy and its connections.
class HttpSession {
 public:
  virtual ~HttpSession() = default;
  // Sends a GET for url, an absolute http or https address, and hands the answer to reader. The
  // system's proxy is used, and the user's logon offered to that proxy alone, when it asks for
  // it. Raises DownloaderError for what goes wrong on the way (name lookup, connection, TLS, the
  // deadline) and passes on whatever reader raises.
  virtual BodyEnd get(const std::string& url, AddressSource source, AnswerReader& reader) = 0;
};

}  // namespace quibex::downloader
