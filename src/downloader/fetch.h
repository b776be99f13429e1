// The one fetch, implemented once per system (posix/fetch.cpp on libcurl, win32/fetch.cpp on
// WinHTTP).
#pragma once

#include "downloader/body_sink.h"
#include "downloader/fetch_settings.h"

namespace quibex::downloader {

// Fetches settings.url and delivers the body to sink. It returns normally once the whole body of
// a 200 answer has been delivered, and raises FetchFailure otherwise: https only, for the first
// request and every redirect (at most 5); certificates checked against the system's store; the
// system's proxy; the deadline over the whole fetch; a body larger than settings.maxBytes
// refused, and whatever the sink raises passed on unchanged.
void fetchList(const FetchSettings& settings, BodySink& sink);

// The redirects a fetch follows at most.
constexpr int kMaxRedirects = 5;

}  // namespace quibex::downloader
