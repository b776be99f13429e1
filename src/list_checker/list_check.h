// The checker proper: the records and warnings of a list, and what quibex would do with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "downloader/download_failure.h"
#include "list_checker/code_pages.h"
#include "list_checker/dry_run_platform.h"
#include "list_checker/list_records.h"
#include "list_checker/list_source.h"
#include "list_checker/list_warnings.h"

namespace quibex {

// The checker's exit statuses, each with one name.
enum class ExitStatus : int {
  Clean = 0,     // done, and nothing to warn of
  Warnings = 1,  // done, with warnings about the list
  Failed = 2,    // a list that cannot be read, or a command refused or not carried out
};

// What quibex.exe App_ID App_Ver would do with the list.
struct Verdict {
  std::u16string appId;
  std::u16string appVer;
  std::vector<RecordedBox> boxes;
  bool deleted = false;
};

struct CheckedList {
  std::u16string name;
  std::u16string codePage;
  ListRecords list;
  std::vector<ListWarning> warnings;
  // The reading failed otherwise than by ending where a version was due.
  bool unreadable = false;
  std::optional<Verdict> verdict;

  ExitStatus exitStatus() const;
};

struct Application {
  std::u16string appId;
  std::u16string appVer;
};

// Reads the list from source in codePages.chosen, as quibex reads it, and finds its warnings;
// with an application, runs quibex's own check on it in a dry run. The list is never changed.
CheckedList checkList(const ListSource& source, const CodePages& codePages,
                      const std::optional<Application>& application);

// The text of a failure: its number, meaning, operation and system code.
std::u16string failureText(const PlatformFailure& failure);
// The text of the downloader's failure, where a file is written as the downloader writes its
// list: its kind, the system's code and what failed, its control characters named.
std::u16string failureText(const downloader::DownloaderError& failure);

}  // namespace quibex
