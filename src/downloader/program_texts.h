// What the downloader says of itself: the texts of `NAPLOX.exe --version` and `NAPLOX.exe --help`.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "downloader/fetch_settings.h"
#include "downloader/signature_check.h"

namespace quibex::downloader {

// What a build carries, as --version tells it.
struct BuildDescription {
  std::string version;      // the project's version, such as 1.0.0
  std::string productName;  // the publisher's product name, UTF-8
  FetchSettings settings;
};

// This program's, defined beside builtInFetchSettings() (fetch_settings.cpp).
BuildDescription builtInBuild();

// What a program does with the keys it was built with, as its --version tells it.
struct KeyUse {
  std::string_view oneKey;       // follows the one key's name
  std::string_view severalKeys;  // precedes the names of several keys
  std::string_view noKey;        // stands for the key where there is none
};

// The lines that tell the fetch settings a program was built with, as its --version shows them:
// the list's address, the deadline, the size limit and the public keys, each named by its
// SHA-256 as a signature file names it (which cryptography computes), with use telling what the
// program does with them.
std::string fetchSettingsText(const FetchSettings& settings, const SignatureCheck& cryptography,
                              const KeyUse& use);

// The text that the command line asks for when it is `--version` or `--help` alone, UTF-8 with
// each line ending with LF; nullopt for any other command line, which asks for a fetch and which
// runDownloader checks. Answering it fetches nothing and touches no file; the entry point shows
// the text and ends with 0.
std::optional<std::string> requestedText(std::span<const std::u16string> arguments,
                                         const BuildDescription& build,
                                         const SignatureCheck& cryptography);

}  // namespace quibex::downloader
