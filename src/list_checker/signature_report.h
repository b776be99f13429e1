// What the checker tells of a list's signature, in text and JSON alike: --verify of the file
// beside a list, --fetch of the one beside the list online.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "downloader/list_signature.h"

namespace quibex {

struct SignatureReport {
  std::u16string file;  // the signature file's name, or its address online
  // False where there was no key to check it with: the checker has none built in, and
  // --public-key named none.
  bool checked = true;
  // The --public-key files that the keys came from; none: the keys built into the checker.
  std::vector<std::u16string> keyFiles;
  downloader::SignatureVerdict verdict;  // when checked
  // When not checked: whether a signature file is there (none: that could not be told), and
  // what the server answered where there is none.
  std::optional<bool> present;
  std::string absence;
  // What a publisher must act on: the signature expires soon, or one is there that was not
  // checked.
  std::optional<std::u16string> warning;
};

// The warning of a signature that holds but expires within warningDays of today, that is one
// that holds for fewer days after today than warningDays; none otherwise.
std::optional<std::u16string> expiryWarning(const downloader::HeldSignature& held,
                                            std::chrono::sys_days today, int warningDays);

// The warning of a signature that was not checked: one is there, or whether one is there could
// not be told; none when the server has none.
std::optional<std::u16string> uncheckedWarning(const SignatureReport& report);

}  // namespace quibex
