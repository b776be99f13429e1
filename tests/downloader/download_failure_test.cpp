// The failure table: numbers and names distinct, and the tables of NAPLOX.exe's exit statuses in
// docs/downloader.md and the publishers' guide the same as the code's.
#include "downloader/download_failure.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/markdown_table.h"

namespace quibex::downloader {
namespace {

namespace md = quibex::markdown;

// The documents that show the table of exit statuses, each table's section ("" for the whole
// document) and header row.
const std::string kDocument = QUIBEX_DOWNLOADER_DOCUMENT;
const std::string kDocumentSection = "";
const md::Row kDocumentHeader = {"Exit status", "Kind", "Meaning"};
const std::string kGuide = QUIBEX_PUBLISHERS_GUIDE;
const std::string kGuideSection = "### The one in this package";
const md::Row kGuideHeader = {"Exit status", "Meaning"};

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
  std::vector<std::string> documented;
  for (const md::Row& cells : md::tableRows(kDocument, kDocumentSection, kDocumentHeader)) {
    ASSERT_EQ(cells.size(), 3u) << kDocument;
    if (cells[0] != "0") documented.push_back(cells[0] + " " + cells[1] + " " + cells[2]);
  }
  std::vector<std::string> inCode;
  for (const DownloadFailureRow& row : downloadFailureTable()) {
    inCode.push_back(std::to_string(exitStatus(row.kind)) + " `" + row.name + "` " + row.meaning);
  }
  EXPECT_EQ(documented, inCode);
}

// The guide's rows, in its section on the shipped downloader: "| 5 | the TLS handshake ... |".
TEST(DownloadFailure, ThePublishersGuidesTableIsTheCodesTable) {
  std::vector<std::string> documented;
  for (const md::Row& cells : md::tableRows(kGuide, kGuideSection, kGuideHeader)) {
    ASSERT_EQ(cells.size(), 2u) << kGuide;
    if (cells[0] != "0") documented.push_back(cells[0] + " " + cells[1]);
  }
  std::vector<std::string> inCode;
  for (const DownloadFailureRow& row : downloadFailureTable()) {
    inCode.push_back(std::to_string(exitStatus(row.kind)) + " " + row.meaning);
  }
  EXPECT_EQ(documented, inCode);
}

}  // namespace
}  // namespace quibex::downloader
