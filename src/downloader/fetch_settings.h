// What the downloader fetches and within which limits, all fixed when it is built.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quibex::downloader {

struct FetchSettings {
  std::string url;                        // https://, or http:// where the build allowed it
  std::uint64_t maxBytes = 0;             // the largest body accepted
  std::chrono::milliseconds deadline{0};  // for the whole fetch, name lookup to the last byte
  std::string userAgent;                  // names the product and its version
  // The publisher's public keys, one or more PEM blocks one after the other, any one of which
  // the list must be signed by; empty: lists are taken without a signature.
  std::string listPublicKey;
  // The bound on the wait for the folder's turn in place of turnWaitBound's (run_downloader.h),
  // for a test build that waits past it within seconds.
  std::optional<std::chrono::milliseconds> turnWait{};
};

// The settings this program was built with. It is defined by fetch_settings.cpp, which is
// compiled into each downloader program with the header of its settings library
// (quibex_downloader_settings, or a test variant made by quibex_downloader_settings()).
FetchSettings builtInFetchSettings();

// The publisher's product name (QUIBEX_PRODUCT_NAME), UTF-8, for the window that shows it.
std::string builtInProductName();

}  // namespace quibex::downloader
