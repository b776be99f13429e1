// The built-in settings, from the header of the settings library the program links.
#include "downloader/fetch_settings.h"

#include "built_in_settings.h"
#include "downloader/program_texts.h"

namespace quibex::downloader {

FetchSettings builtInFetchSettings() {
  // Each value is a macro of built_in_settings.h. The user agent is joined at compile time, so its
  // parts must be string literals. turnWait stays nullopt unless QUIBEX_TURN_WAIT_SECONDS is
  // defined.
  return FetchSettings{
      .url = QUIBEX_LIST_URL,
      .maxBytes = QUIBEX_LIST_MAX_BYTES,
      .deadline = std::chrono::seconds(QUIBEX_LIST_DEADLINE_SECONDS),
      .userAgent = "NAPLOX/" QUIBEX_VERSION " (" QUIBEX_PRODUCT_NAME ")",
      .listPublicKey = QUIBEX_LIST_PUBLIC_KEY,
#ifdef QUIBEX_TURN_WAIT_SECONDS
      .turnWait = std::chrono::seconds(QUIBEX_TURN_WAIT_SECONDS),
#endif
  };
}

std::string builtInProductName() { return QUIBEX_PRODUCT_NAME; }

BuildDescription builtInBuild() {
  return {QUIBEX_VERSION, builtInProductName(), builtInFetchSettings()};
}

}  // namespace quibex::downloader
