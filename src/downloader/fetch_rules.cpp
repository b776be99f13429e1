// The fetch's rules over a backend's requests.
#include "downloader/fetch_rules.h"

#include "downloader/address.h"
#include "downloader/download_failure.h"
#include "text_util/visible_controls.h"

namespace quibex::downloader {

namespace {

// The five statuses that fetchBody follows; any other status that is not 200, such as 300 or 304,
// is refused by Answer::head as an HttpStatus failure.
bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The answer to one request, as it arrives: the body of a 200 answer goes to the sink, counted.
class Answer : public AnswerReader {
 public:
  explicit Answer(BodySink& sink) : sink_(sink) {}

  // Keeps the head so that fetchBody can read its status and Location after get returns. A
  // redirect answers false, so its body is never read and never reaches the sink.
  bool head(const AnswerHead& head) override {
    head_ = head;
    if (head.status == 200) {
      if (head.contentLength) sink_.lengthKnown(*head.contentLength);
      return true;
    }
    if (isRedirect(head.status)) return false;
    // A proxy's refusal never comes here (the backend raises it), so a 407 too is the server's.
    throw DownloaderError(DownloadFailure::HttpStatus, head.status,
                          "the server answered with status " + std::to_string(head.status));
  }

  // received_ counts only what reaches the sink, which checkWhole then compares with the announced
  // length.
  void body(std::span<const char> bytes) override {
    received_ += bytes.size();
    sink_.received(bytes);
  }

  const std::optional<AnswerHead>& head() const { return head_; }
  std::uint64_t received() const { return received_; }

 private:
  BodySink& sink_;
  std::optional<AnswerHead> head_;
  std::uint64_t received_ = 0;
};

// Expects a head to have been seen, which fetchBody checks first. An announced length wins over
// the end mark: 998 of 1000 bytes is refused even if the stream marked its end.
void checkWhole(const Answer& answer, BodyEnd end) {
  if (const std::optional<std::uint64_t> announced = answer.head()->contentLength) {
    if (answer.received() == *announced) return;
    throw DownloaderError(DownloadFailure::Connection, 0,
                          "the connection ended after " + std::to_string(answer.received()) +
                              " of the " + std::to_string(*announced) + " bytes announced");
  }
  if (end == BodyEnd::Marked) return;
  throw DownloaderError(DownloadFailure::Connection, 0,
                        "the answer ended after " + std::to_string(answer.received()) +
                            " bytes without its length or the mark of its end, so a list cut off "
                            "could not be told from a whole one");
}

[[noreturn]] void refuseRedirect(const std::string& why) {
  throw DownloaderError(DownloadFailure::Redirect, 0, why);
}

// The next address, checked before it is asked: https only, a printable address. Bytes outside
// ASCII are sent percent-encoded, as browsers send them.
std::string redirectTarget(const std::string& from, const AnswerHead& head) {
  // Each refusal raises, so a target is returned only after every check has passed.
  if (!head.location || head.location->empty()) refuseRedirect("a redirect without an address");
  const std::optional<std::string> resolved = resolveReference(from, *head.location);
  if (!resolved) refuseRedirect("a redirect to no address: " + shownAddress(*head.location));
  if (schemeOf(*resolved) != "https") {
    refuseRedirect("redirected to an address that is not https: " + shownAddress(*resolved));
  }
  std::string target;
  for (const char c : *resolved) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControlCharacter(byte)) {
      refuseRedirect("redirected to an address with control characters: " +
                     shownAddress(*resolved));
    }
    // For example, byte 0xC3 gives kHex[12] and kHex[3], so "%C3"; a blank gives "%20".
    if (byte == ' ' || byte >= 0x80) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      target += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      target.push_back(c);
    }
  }
  return target;
}

}  // namespace

void fetchBody(HttpSession& session, const std::string& url, BodySink& sink) {
  std::string asked = url;
  // redirects counts the redirects already followed. With kMaxRedirects at 5, the first request
  // and five redirects are asked, and a sixth redirect answer is refused.
  for (int redirects = 0;; ++redirects) {
    // A fresh Answer for each request, so no head or byte count carries over. The sink is shared,
    // but only a 200 answer ever writes to it.
    Answer answer(sink);
    const BodyEnd end = session.get(
        asked, redirects == 0 ? AddressSource::Settings : AddressSource::Redirect, answer);
    if (!answer.head()) {
      throw DownloaderError(DownloadFailure::Connection, 0, "the server sent no answer");
    }
    if (answer.head()->status == 200) return checkWhole(answer, end);
    if (redirects == kMaxRedirects) {
      refuseRedirect("more than " + std::to_string(kMaxRedirects) + " redirects");
    }
    // A relative Location is read against the address just asked, not against the first url.
    asked = redirectTarget(asked, *answer.head());
  }
}

}  // namespace quibex::downloader
