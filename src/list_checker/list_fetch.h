// The list fetched as the downloader fetches it, for the checker: the downloader's own fetch, with
// its limit, deadline and certificate checks, into memory instead of into the list file.
#pragma once

#include <optional>
#include <string>

#include "downloader/downloader_system.h"
#include "downloader/fetch_settings.h"
#include "list_checker/fetched_list.h"

namespace quibex {

// Fetches url, or builtIn's address when none is given, on the downloader's system with the
// downloader's settings builtIn (their key may be the one that --public-key named instead). An
// address other than the built-in one must be https://: an http:// address is only ever fetched
// where the build allowed it for the built-in one. Where builtIn has a public key, the list's
// signature is fetched from beside it and checked as the downloader checks it; where it has
// none, the signature is asked for in the same way, in a session of its own, to tell whether one
// is there that was not checked.
FetchedList fetchListToCheck(downloader::DownloaderSystem& system,
                             const downloader::FetchSettings& builtIn,
                             const std::optional<std::u16string>& url);

}  // namespace quibex
