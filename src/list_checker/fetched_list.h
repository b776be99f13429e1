// A list fetched as the downloader fetches it, or why it could not be.
#pragma once

#include <optional>
#include <string>

#include "list_checker/signature_report.h"

namespace quibex {

// The downloader's own failure: its number (the downloader's exit status), its stable kind
// name, its meaning, the system's code and what the system said.
struct FetchFailureReport {
  int number = 0;
  std::string kind;
  std::string meaning;
  long systemCode = 0;
  std::string detail;
};

struct FetchedList {
  std::u16string url;
  std::string bytes;  // the whole body, when it was fetched
  std::optional<FetchFailureReport> failure;
  // The list's signature as the fetch checked it, or found it unchecked, when it was fetched.
  SignatureReport signature;
};

}  // namespace quibex
