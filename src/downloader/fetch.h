// The one fetch of a list, which the downloader saves and the checker checks: the list, its
// signature and the commit, in one session of the system (posix/fetch.cpp on libcurl,
// win32/fetch.cpp on WinHTTP) under the fetch's rules (fetch_rules.h).
#pragma once

#include <chrono>
#include <optional>

#include "downloader/download_progress.h"
#include "downloader/downloader_system.h"
#include "downloader/fetch_settings.h"
#include "downloader/list_signature.h"
#include "downloader/saved_list.h"

namespace quibex::downloader {

// Fetches settings.url into list, at most settings.maxBytes (list_sink.h), telling progress;
// then, where settings has a public key, the list's signature beside it, checked (signed_list.h);
// and only then commits list. Every request runs in the one session that system opens, so under
// its one deadline, with one proxy and its connections; the commit asks nothing of the network,
// and the session closes after it, since its goodbye is no part of the list. Raises
// DownloaderError for whatever goes wrong, and commits nothing then. Returns the signature that
// held, none where settings has no key.
std::optional<HeldSignature> fetchList(DownloaderSystem& system, const FetchSettings& settings,
                                       TemporaryList& list, DownloadProgress& progress);

// How much longer than its deadline a fetch may take to end: the backend's timers, and the
// closing of its connections, once the deadline has passed. A Windows run whose fetch is not
// over by then is ended by its entry point.
constexpr std::chrono::seconds kFetchEndMargin{5};

}  // namespace quibex::downloader
