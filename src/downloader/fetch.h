// The one fetch: the rules of fetch_rules.h over the requests of the system's session
// (posix/fetch.cpp on libcurl, win32/fetch.cpp on WinHTTP).
#pragma once

#include <chrono>

#include "downloader/body_sink.h"
#include "downloader/downloader_system.h"
#include "downloader/fetch_settings.h"

namespace quibex::downloader {

// Fetches settings.url in a session that system opens and delivers the body to sink. It returns
// normally once the whole body of a 200 answer has been delivered, and raises DownloaderError
// otherwise: https only, for the first request and every redirect (at most kMaxRedirects);
// certificates checked against the system's store; the system's proxy; the deadline over the
// whole fetch, from the name lookup (and the proxy's discovery) to the last byte; a body larger
// than settings.maxBytes, or not whole, refused, and whatever the sink raises passed on unchanged.
void fetchList(DownloaderSystem& system, const FetchSettings& settings, BodySink& sink);

// The redirects a fetch follows at most.
constexpr int kMaxRedirects = 5;

// How much longer than its deadline a fetch may take to end: the backend's timers, and the
// closing of its connections, once the deadline has passed. A Windows run whose fetch is not
// over by then is ended by its entry point.
constexpr std::chrono::seconds kFetchEndMargin{5};

}  // namespace quibex::downloader
