// The failure table: numbers and names distinct, and the tables of NAPLOX.exe's exit statuses in
// docs/downloader.md and the publishers' guide the same as the code's.
#include "downloader/download_failure.h"

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quibex::downloader {
namespace {

TEST(DownloadFailure, NumbersAndNamesAreDistinctAndNeverZero) {
  std::set<int> numbers;
  std::set<std::string> names;
  for (const DownloadFailureRow& row : downloadFailureTable()) {
    EXPECT_NE(exitStatus(row.kind), 0) << row.name;
    EXPECT_TRUE(numbers.insert(exitStatus(row.kind)).second) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(kindName(row.kind), std::string(row.name));
  }
}

TEST(DownloadFailure, KeepsTheSystemsCodeAndSaysAllInItsDescription) {
  const DownloaderError failure(DownloadFailure::Tls, 60, "certificate has expired");
  EXPECT_EQ(failure.kind(), DownloadFailure::Tls);
  EXPECT_EQ(failure.systemCode(), 60);
  EXPECT_EQ(failure.detail(), "certificate has expired");
  EXPECT_STREQ(failure.what(), "tls (system code 60): certificate has expired");
}

// docs/downloader.md's rows: "| 5 | `tls` | the TLS handshake failed ... |".
TEST(DownloadFailure, TheDownloaderDocumentsTableIsTheCodesTable) {
  std::ifstream document(QUIBEX_DOWNLOADER_DOCUMENT);
  ASSERT_TRUE(document) << QUIBEX_DOWNLOADER_DOCUMENT;
  const std::regex rowPattern(R"(^\| (\d+) \| `([a-z-]+)` \| (.*) \|$)");
  std::vector<std::string> documented;
  for (std::string line; std::getline(document, line);) {
    std::smatch match;
    if (std::regex_match(line, match, rowPattern) && match[1] != "0") {
      documented.push_back(match[1].str() + " " + match[2].str() + " " + match[3].str());
    }
  }
  std::vector<std::string> inCode;
  for (const DownloadFailureRow& row : downloadFailureTable()) {
    inCode.push_back(std::to_string(exitStatus(row.kind)) + " " + row.name + " " + row.meaning);
  }
  EXPECT_EQ(documented, inCode);
}

// The guide's rows, in its section on the shipped downloader: "| 5 | the TLS handshake ... |".
TEST(DownloadFailure, ThePublishersGuidesTableIsTheCodesTable) {
  std::ifstream guide(QUIBEX_PUBLISHERS_GUIDE);
  ASSERT_TRUE(guide) << QUIBEX_PUBLISHERS_GUIDE;
  const std::regex rowPattern(R"(^\| (\d+) \| (.*) \|$)");
  std::vector<std::string> documented;
  bool inSection = false;
  for (std::string line; std::getline(guide, line);) {
    if (line.starts_with("### ")) inSection = line == "### The one in this package";
    std::smatch match;
    if (inSection && std::regex_match(line, match, rowPattern) && match[1] != "0") {
      documented.push_back(match[1].str() + " " + match[2].str());
    }
  }
  std::vector<std::string> inCode;
  for (const DownloadFailureRow& row : downloadFailureTable()) {
    inCode.push_back(std::to_string(exitStatus(row.kind)) + " " + row.meaning);
  }
  EXPECT_EQ(documented, inCode);
}

}  // namespace
}  // namespace quibex::downloader
