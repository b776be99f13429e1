// The rules of a fetch, the same on every system: which answers count, where a redirect leads,
// and when a body is whole.
#pragma once

#include <string>

#include "downloader/body_sink.h"
#include "downloader/http_exchange.h"

namespace quibex::downloader {

// The redirects a fetch follows at most.
constexpr int kMaxRedirects = 5;

// Fetches url, an address of the settings, through session and delivers the body to sink: only a
// 200 answer's body, whole; a redirect (301, 302, 303, 307, 308) read against the address that
// sent it and followed only to https, at most kMaxRedirects times; any other status a
// DownloaderError(HttpStatus). A body is whole when it has the length it announced or, without
// one, when its end was marked in the stream; one that merely stopped is refused, since a list
// cut off by a broken connection cannot be told from a whole one. Whatever the session or the
// sink raises is passed on unchanged.
void fetchBody(HttpSession& session, const std::string& url, BodySink& sink);

}  // namespace quibex::downloader
