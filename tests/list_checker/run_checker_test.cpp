// The checker's core against its fake system: what each command writes and ends with when the
// system fails it (a file that cannot be written or read, a fetch that fails), the settings that
// the entry point hands over, and the streams that each answer goes to.
#include "list_checker/run_checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "downloader/download_failure.h"
#include "downloader/list_signature.h"
#include "fake_checker_system.h"

namespace quibex::checker {
namespace {

using downloader::DownloaderError;
using downloader::DownloadFailure;
using Calls = std::vector<std::string>;

const std::string kList = "Editor,3.2.1\r\nViewer,1.0\r\n";

downloader::FetchSettings settings() {
  downloader::FetchSettings built;
  built.url = "https://lists.example/kez.csv";
  built.maxBytes = 1 << 20;
  built.deadline = std::chrono::seconds(30);
  built.userAgent = "quibex-test/1";
  return built;
}

int run(FakeCheckerSystem& system, const std::vector<std::u16string>& words) {
  return runListChecker(words, system, settings());
}

std::string keyFile(const std::string& name) {
  std::ifstream in(std::string(QUIBEX_TEST_LIST_KEYS) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CheckerCore, EachExitStatusAndTheStreamItGoesTo) {
  const struct {
    std::vector<std::u16string> words;
    int exitStatus;
    bool report;  // something on the report
    bool errors;  // something on the error stream
  } cases[] = {
      {{u"--help"}, 0, true, false},
      {{}, 2, false, true},
      {{u"--code-page", u"CP932", u"kez.csv"}, 2, false, true},
      {{u"kez.csv"}, 0, true, false},
      {{u"gone.csv"}, 2, true, false},
  };
  for (const auto& testCase : cases) {
    FakeCheckerSystem system;
    system.files[u"kez.csv"] = kList;
    EXPECT_EQ(run(system, testCase.words), testCase.exitStatus) << system.errors;
    EXPECT_EQ(!system.report.empty(), testCase.report) << system.report;
    EXPECT_EQ(!system.errors.empty(), testCase.errors) << system.errors;
    EXPECT_EQ(system.json, "");
  }
}

TEST(CheckerCore, AnEditIsWrittenWholeThroughTheDownloadersSaving) {
  FakeCheckerSystem system;
  system.files[u"kez.csv"] = kList;
  EXPECT_EQ(run(system, {u"--set", u"kez.csv", u"Viewer", u"2.0"}), 0) << system.errors;
  EXPECT_EQ(system.downloaderSystem.calls,
            (Calls{"create kez.csv", "write Editor,3.2.1\r\nViewer,2.0\r\n", "commit"}));
  EXPECT_EQ(system.files[u"kez.csv"], "Editor,3.2.1\r\nViewer,2.0\r\n");
  EXPECT_TRUE(system.report.starts_with("kez.csv: [Viewer] set to [2.0] on line 2 (was [1.0])\n"))
      << system.report;
}

// Either step of writing the file fails: the list stays as it was, and the refusal names the
// failure as the downloader's saving tells it, in text and in JSON.
TEST(CheckerCore, AnEditThatCannotBeWrittenLeavesTheListAndSaysWhy) {
  const DownloaderError full(DownloadFailure::Saving, 28,
                             "writing .kez.csv.4021000.part: No space left on device");
  for (const bool atCommit : {false, true}) {
    for (const bool json : {false, true}) {
      FakeCheckerSystem system;
      system.files[u"kez.csv"] = kList;
      (atCommit ? system.downloaderSystem.script.commitFailure
                : system.downloaderSystem.script.createFailure) = full;
      std::vector<std::u16string> words = {u"--set", u"kez.csv", u"Viewer", u"2.0"};
      if (json) words.insert(words.begin(), u"--format=json");
      EXPECT_EQ(run(system, words), 2);
      EXPECT_EQ(system.files[u"kez.csv"], kList);
      EXPECT_EQ(system.downloaderSystem.calls,
                atCommit ? (Calls{"create kez.csv", "write Editor,3.2.1\r\nViewer,2.0\r\n",
                                  "commit", "discard"})
                         : Calls{"create kez.csv"});
      const std::string reason =
          "cannot be written: saving (system code 28): writing .kez.csv.4021000.part: No space "
          "left on device";
      EXPECT_EQ(system.report, "");
      if (json) {
        const nlohmann::json document = nlohmann::json::parse(system.json);
        EXPECT_EQ(document["edit"]["written"], false);
        EXPECT_EQ(document["edit"]["refusal"], reason);
      } else {
        EXPECT_EQ(system.errors, "quibex-list: kez.csv is left as it is: " + reason + "\n");
      }
    }
  }
}

// The downloader names a file as the system does, in UTF-8: a Japanese name is told as it is,
// not byte by byte.
TEST(CheckerCore, AFileNameBeyondAsciiInAFailedWriteIsToldAsItIs) {
  FakeCheckerSystem system;
  system.files[u"kez.csv"] = kList;
  system.downloaderSystem.script.createFailure = DownloaderError(
      DownloadFailure::Saving, 13, "creating 配布/.kez.csv.4021000.part: Permission denied");
  EXPECT_EQ(run(system, {u"--set", u"kez.csv", u"Viewer", u"2.0"}), 2);
  EXPECT_EQ(system.errors,
            "quibex-list: kez.csv is left as it is: cannot be written: saving (system code 13): "
            "creating 配布/.kez.csv.4021000.part: Permission denied\n");
}

TEST(CheckerCore, AListThatCannotBeReadIsToldByItsFailure) {
  const PlatformFailure refused(FailureNumber::PermissionDenied, "reading the version list", 13);
  const std::string failure =
      "failure 70 (permission denied) in reading the version list, system error 13";
  const struct {
    std::vector<std::u16string> words;
    std::string errors;
  } cases[] = {
      {{u"--set", u"kez.csv", u"Viewer", u"2.0"},
       "quibex-list: kez.csv is left as it is: cannot be read: " + failure + "\n"},
      {{u"--remove", u"kez.csv", u"Viewer"},
       "quibex-list: kez.csv is left as it is: cannot be read: " + failure + "\n"},
      {{u"--sign", u"kez.csv", u"--key", u"key.pem"},
       "quibex-list: the list kez.csv cannot be read: " + failure + "\n"},
      {{u"--verify", u"kez.csv", u"--public-key", u"key.pub.pem"},
       "quibex-list: the list kez.csv cannot be read: " + failure + "\n"},
  };
  for (const auto& testCase : cases) {
    FakeCheckerSystem system;
    system.files[u"kez.csv"] = kList;
    system.files[u"key.pem"] = keyFile("publisher.pem");
    system.files[u"key.pub.pem"] = keyFile("publisher.pub.pem");
    system.readFailures.emplace(u"kez.csv", refused);
    EXPECT_EQ(run(system, testCase.words), 2);
    EXPECT_EQ(system.errors, testCase.errors);
    EXPECT_EQ(system.downloaderSystem.calls, Calls{});
  }

  FakeCheckerSystem system;
  system.readFailures.emplace(u"kez.csv", refused);
  EXPECT_EQ(run(system, {u"kez.csv"}), 2);
  EXPECT_NE(system.report.find("kez.csv: cannot be read: " + failure), std::string::npos)
      << system.report;
}

TEST(CheckerCore, ASignatureIsWrittenWholeAndHoldsForItsKey) {
  FakeCheckerSystem system;
  system.files[u"kez.csv"] = kList;
  system.files[u"key.pem"] = keyFile("publisher.pem");
  system.files[u"key.pub.pem"] = keyFile("publisher.pub.pem");
  system.files[u"other.pub.pem"] = keyFile("other.pub.pem");
  ASSERT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem"}), 0) << system.errors;
  ASSERT_EQ(system.downloaderSystem.calls.size(), 3u);
  EXPECT_EQ(system.downloaderSystem.calls[0], "create kez.csv.sig");
  EXPECT_EQ(system.downloaderSystem.calls[1], "write " + system.files[u"kez.csv.sig"]);
  EXPECT_TRUE(system.report.starts_with("kez.csv.sig: kez.csv (26 bytes) signed with the key "
                                        "sha256:"))
      << system.report;

  EXPECT_EQ(run(system, {u"--verify", u"kez.csv", u"--public-key", u"key.pub.pem"}), 0);
  EXPECT_EQ(run(system, {u"--verify", u"kez.csv", u"--public-key", u"other.pub.pem"}), 2);
  EXPECT_NE(system.report.find("kez.csv: signature: another key: "), std::string::npos)
      << system.report;
}

// --key more than once makes a block for each key, each verified by its public half alone; with
// --keep, the old file's blocks follow, and a file that would hold more than it may drops the
// old file's last ones. --keep may name LIST.sig itself.
TEST(CheckerCore, SigningWithSeveralKeysAndKeepingBlocks) {
  FakeCheckerSystem system;
  system.files[u"kez.csv"] = kList;
  system.files[u"key.pem"] = keyFile("publisher.pem");
  system.files[u"key.pub.pem"] = keyFile("publisher.pub.pem");
  system.files[u"other.pem"] = keyFile("other.pem");
  system.files[u"other.pub.pem"] = keyFile("other.pub.pem");
  ASSERT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem", u"--key=other.pem"}), 0)
      << system.errors;
  const std::string line = "kez.csv.sig: kez.csv (26 bytes) signed with the key sha256:";
  EXPECT_TRUE(system.report.starts_with(line)) << system.report;
  EXPECT_NE(system.report.find("\n" + line), std::string::npos) << system.report;
  const std::string both = system.files[u"kez.csv.sig"];
  for (const char16_t* key : {u"key.pub.pem", u"other.pub.pem"}) {
    EXPECT_EQ(run(system, {u"--verify", u"kez.csv", u"--public-key", key}), 0) << system.report;
  }

  // Each run keeps the blocks before it, until the file is full; then the oldest go.
  for (std::size_t blocks = 3; blocks <= 9; ++blocks) {
    system.report.clear();
    ASSERT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem", u"--keep", u"kez.csv.sig"}),
              0)
        << system.errors;
    const std::string written = system.files[u"kez.csv.sig"];
    std::size_t count = 0;
    for (std::size_t at = written.find("quibex-list-signature 1\n"); at != std::string::npos;
         at = written.find("quibex-list-signature 1\n", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, std::min<std::size_t>(blocks, 8));
    EXPECT_LE(written.size(), downloader::kSignatureMaxBytes);
    EXPECT_EQ(system.report.find("left out") != std::string::npos, blocks > 8) << system.report;
  }
  EXPECT_NE(system.report.find(": a signature file holds at most 8 blocks\n"), std::string::npos)
      << system.report;
  // The two blocks of the first run were the oldest, and the last went first.
  EXPECT_EQ(system.files[u"kez.csv.sig"].find(both.substr(both.size() / 2)), std::string::npos);
  EXPECT_NE(system.files[u"kez.csv.sig"].find(both.substr(0, both.size() / 2)),
            std::string::npos);
  // With it went the other key's one block.
  EXPECT_EQ(run(system, {u"--verify", u"kez.csv", u"--public-key", u"other.pub.pem"}), 2);
  EXPECT_NE(system.report.find("kez.csv: signature: another key: "), std::string::npos)
      << system.report;
}

TEST(CheckerCore, SigningWithSeveralKeysIsRefusedWithTheReason) {
  const struct {
    std::vector<std::u16string> words;
    std::string errors;  // the error stream starts with it
  } cases[] = {
      {{u"--sign", u"kez.csv", u"--key", u"key.pem", u"--key", u"copy.pem"},
       "quibex-list: copy.pem holds a key given before\n"},
      {{u"--sign", u"kez.csv", u"--key", u"key.pem", u"--key", u"key.pem", u"--key", u"key.pem",
        u"--key", u"key.pem", u"--key", u"key.pem", u"--key", u"key.pem", u"--key", u"key.pem",
        u"--key", u"key.pem", u"--key", u"key.pem"},
       "quibex-list: a signature file holds at most 8 blocks, a key each\n"},
      {{u"--sign", u"kez.csv", u"--key", u"key.pem", u"--keep", u"kez.csv"},
       "quibex-list: --keep kez.csv is no signature file: it does not start with the line "
       "\"quibex-list-signature 1\"\n"},
      {{u"--sign", u"kez.csv", u"--key", u"key.pem", u"--keep", u"gone.sig"},
       "quibex-list: the signature gone.sig cannot be read: failure 53 (file not found)"},
      {{u"--verify", u"kez.csv", u"--public-key", u"key.pub.pem", u"--public-key", u"key.pem"},
       "quibex-list: key.pem holds no ECDSA P-256 public key"},
      // Words that make no command.
      {{u"--sign", u"kez.csv", u"--key", u"key.pem", u"--keep", u"a.sig", u"--keep", u"b.sig"},
       "usage: "},
      {{u"--sign", u"kez.csv", u"--key", u"key.pem", u"--key="}, "usage: "},
      {{u"--sign", u"kez.csv", u"--key", u"key.pem", u"--keep="}, "usage: "},
      {{u"--verify", u"kez.csv", u"--public-key", u"key.pub.pem", u"--keep", u"a.sig"},
       "usage: "},
      {{u"--verify", u"kez.csv", u"--public-key", u"key.pub.pem", u"--key", u"key.pem"},
       "usage: "},
  };
  for (const auto& testCase : cases) {
    FakeCheckerSystem system;
    system.files[u"kez.csv"] = kList;
    system.files[u"key.pem"] = keyFile("publisher.pem");
    system.files[u"copy.pem"] = keyFile("publisher.pem");
    system.files[u"key.pub.pem"] = keyFile("publisher.pub.pem");
    EXPECT_EQ(run(system, testCase.words), 2) << testCase.errors;
    EXPECT_TRUE(system.errors.starts_with(testCase.errors)) << system.errors;
    EXPECT_EQ(system.files.count(u"kez.csv.sig"), 0u) << testCase.errors;
  }
}

// The key as openssl genpkey writes it (PKCS #8) signs as the one that ecparam writes (SEC 1),
// on every system, for both are read by the checker itself.
TEST(CheckerCore, APkcs8KeySignsAsItsSec1FormDoes) {
  FakeCheckerSystem system;
  system.files[u"kez.csv"] = kList;
  const std::string folder = testing::TempDir() + "quibex-pkcs8-" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && cd '" + folder +
                         "' && openssl pkcs8 -topk8 -nocrypt -in '" QUIBEX_TEST_LIST_KEYS
                         "/publisher.pem' -out pkcs8.pem")
                            .c_str()),
            0);
  std::ifstream in(folder + "/pkcs8.pem", std::ios::binary);
  system.files[u"key.pem"] =
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  system.files[u"key.pub.pem"] = keyFile("publisher.pub.pem");
  ASSERT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem"}), 0) << system.errors;
  EXPECT_EQ(run(system, {u"--verify", u"kez.csv", u"--public-key", u"key.pub.pem"}), 0)
      << system.report;
}

TEST(CheckerCore, ASignatureThatCannotBeWrittenIsNotThere) {
  FakeCheckerSystem system;
  system.files[u"kez.csv"] = kList;
  system.files[u"key.pem"] = keyFile("publisher.pem");
  system.downloaderSystem.script.commitFailure =
      DownloaderError(DownloadFailure::Saving, 13, "renaming .kez.csv.sig.1000.part to "
                                                   "kez.csv.sig: Permission denied");
  EXPECT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem"}), 2);
  EXPECT_EQ(system.errors,
            "quibex-list: kez.csv.sig cannot be written: saving (system code 13): renaming "
            ".kez.csv.sig.1000.part to kez.csv.sig: Permission denied\n");
  EXPECT_EQ(system.files.count(u"kez.csv.sig"), 0u);
  EXPECT_EQ(system.downloaderSystem.calls.back(), "discard");
  EXPECT_EQ(system.report, "");
}

// --fetch fetches from the settings that the entry point handed over, on the downloader's system.
TEST(CheckerCore, AFetchedListIsCheckedUnderItsAddress) {
  FakeCheckerSystem system;
  system.downloaderSystem.script.chunks = {"Editor,", "3.2.1\r\n"};
  EXPECT_EQ(run(system, {u"--fetch"}), 0) << system.report;
  EXPECT_TRUE(system.report.starts_with("https://lists.example/kez.csv, read in UTF-8:\n"
                                        "line 1: [Editor] [3.2.1]\n"))
      << system.report;
  EXPECT_EQ(system.downloaderSystem.calls, Calls{});
}

TEST(CheckerCore, AFailedFetchIsToldWithTheDownloadersFailure) {
  FakeCheckerSystem system;
  system.downloaderSystem.script.fetchFailure =
      DownloaderError(DownloadFailure::Connection, 7, "connection refused");
  EXPECT_EQ(run(system, {u"--fetch"}), 2);
  EXPECT_EQ(system.report,
            "https://lists.example/kez.csv: cannot be fetched: failure 4 (connection, " +
                std::string(downloader::kindMeaning(DownloadFailure::Connection)) +
                "), system code 7: connection refused\n");

  FakeCheckerSystem json;
  json.downloaderSystem.script.fetchFailure = system.downloaderSystem.script.fetchFailure;
  EXPECT_EQ(run(json, {u"--format=json", u"--fetch"}), 2);
  const nlohmann::json document = nlohmann::json::parse(json.json);
  EXPECT_EQ(document["url"], "https://lists.example/kez.csv");
  EXPECT_EQ(document["fetchFailure"]["number"], 4);
  EXPECT_EQ(document["fetchFailure"]["kind"], "connection");
  EXPECT_EQ(document["fetchFailure"]["detail"], "connection refused");
}

}  // namespace
}  // namespace quibex::checker
