// The checker's core against its fake system: what each command writes and ends with when the
// system fails it (a file that cannot be written or read, a fetch that fails), the settings that
// the entry point hands over, the signature of a fetched list and its expiry, and the streams
// that each answer goes to.
#include "list_checker/run_checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "downloader/download_failure.h"
#include "downloader/list_signature.h"
#include "fake_checker_system.h"
#include "text_util/ascii_text.h"
#include "text_util/utf8.h"

namespace quibex::checker {
namespace {

using downloader::DownloaderError;
using downloader::DownloadFailure;
using Calls = std::vector<std::string>;

// Two records, "Editor,3.2.1\r\n" (14 bytes) and "Viewer,1.0\r\n" (12 bytes), 26 bytes in all.
// That total is the "(26 bytes)" that the signing report names, and the two records are the "2
// records" of the fetch summary.
const std::string kList = "Editor,3.2.1\r\nViewer,1.0\r\n";

// The fetch settings that the entry point would hand over. Both --version and the fetch calls read
// them back: 1 << 20 is told as "1048576 bytes", and the 30 seconds as "session 30000ms" and "30
// seconds for the whole fetch". listPublicKey is left unset here, which --version tells as "none
// built in". Tests that need a built-in key set it on their own copy.
downloader::FetchSettings settings() {
  downloader::FetchSettings built;
  built.url = "https://lists.example/kez.csv";
  built.maxBytes = 1 << 20;
  built.deadline = std::chrono::seconds(30);
  built.userAgent = "quibex-test/1";
  return built;
}

// The product name holds a quotation mark, a semicolon and non-ASCII characters, and the --version
// test expects them back exactly as given. The default argument builds a new settings() for each
// call.
int run(FakeCheckerSystem& system, const std::vector<std::u16string>& words,
        const downloader::FetchSettings& built = settings()) {
  return runListChecker(words, system, {"1.2.3", "Star \"Pro\"; \u661F\u7A7A", built});
}

// Reads a test key from the folder that QUIBEX_TEST_LIST_KEYS names. It reads in binary, so the
// PEM bytes reach the fake system unchanged.
std::string keyFile(const std::string& name) {
  std::ifstream in(std::string(QUIBEX_TEST_LIST_KEYS) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each row gives the command words, the exit status, and whether the report and the error stream
// end up holding anything. A list that is not there ("gone.csv") ends with 2 yet is told on the
// report. A word that makes no command (no words at all, or --code-page with a page it takes as
// unknown) is told on the error stream.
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
  // Every row runs on a new FakeCheckerSystem, so no file or stream text from one row reaches the
  // next.
  for (const auto& testCase : cases) {
    FakeCheckerSystem system;
    system.files[u"kez.csv"] = kList;
    EXPECT_EQ(run(system, testCase.words), testCase.exitStatus) << system.errors;
    EXPECT_EQ(!system.report.empty(), testCase.report) << system.report;
    EXPECT_EQ(!system.errors.empty(), testCase.errors) << system.errors;
    // Without --format=json nothing is written to the JSON stream, whatever the command.
    EXPECT_EQ(system.json, "");
  }
}

// An edit rewrites the whole list through the downloader's saving, in three calls: create, one
// write of the complete new content, and commit. Only after the commit does the fake's file hold
// the new text.
TEST(CheckerCore, AnEditIsWrittenWholeThroughTheDownloadersSaving) {
  FakeCheckerSystem system;
  system.files[u"kez.csv"] = kList;
  EXPECT_EQ(run(system, {u"--set", u"kez.csv", u"Viewer", u"2.0"}), 0) << system.errors;
  EXPECT_EQ(system.downloaderSystem.calls,
            (Calls{"create kez.csv", "write Editor,3.2.1\r\nViewer,2.0\r\n", "commit"}));
  EXPECT_EQ(system.files[u"kez.csv"], "Editor,3.2.1\r\nViewer,2.0\r\n");
  // The report names the application, the new version, the line it sits on and the old version.
  EXPECT_TRUE(system.report.starts_with("kez.csv: [Viewer] set to [2.0] on line 2 (was [1.0])\n"))
      << system.report;
}

// Either step of writing the file fails: the list stays as it was, and the refusal names the
// failure as the downloader's saving tells it, in text and in JSON.
TEST(CheckerCore, AnEditThatCannotBeWrittenLeavesTheListAndSaysWhy) {
  // A saving failure with system code 28. It is put either at create or at commit, so each of the
  // four runs meets it in one step and in one output format.
  const DownloaderError full(DownloadFailure::Saving, 28,
                             "writing .kez.csv.4021000.part: No space left on device");
  for (const bool atCommit : {false, true}) {
    for (const bool json : {false, true}) {
      FakeCheckerSystem system;
      system.files[u"kez.csv"] = kList;
      (atCommit ? system.downloaderSystem.script.commitFailure
                : system.downloaderSystem.script.createFailure) = full;
      std::vector<std::u16string> words = {u"--set", u"kez.csv", u"Viewer", u"2.0"};
      // --format=json goes before the command words, so the option is taken wherever it stands.
      if (json) words.insert(words.begin(), u"--format=json");
      EXPECT_EQ(run(system, words), 2);
      EXPECT_EQ(system.files[u"kez.csv"], kList);
      // A failure at create stops after create. A failure at commit comes after the write, so the
      // partly saved file is discarded, and that is the fourth call.
      EXPECT_EQ(system.downloaderSystem.calls,
                atCommit ? (Calls{"create kez.csv", "write Editor,3.2.1\r\nViewer,2.0\r\n",
                                  "commit", "discard"})
                         : Calls{"create kez.csv"});
      // The refusal is told as the failure's kind, then its system code, then its detail, word for
      // word as the downloader gave them.
      const std::string reason =
          "cannot be written: saving (system code 28): writing .kez.csv.4021000.part: No space "
          "left on device";
      // The report stays empty in both formats. The refusal goes to the error stream in text and
      // to edit.refusal in JSON.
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
  // The detail holds a folder name beyond ASCII. The expected text is the same UTF-8 bytes, so any
  // change made on the way (escaping, or treating the bytes as another code page) would fail this
  // test.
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
  // A read failure that the fake raises for kez.csv although the file exists, so the failure comes
  // from reading it and not from a missing name.
  const PlatformFailure refused(FailureNumber::PermissionDenied, "reading the version list", 13);
  // 70 is the number that PermissionDenied gives; the list source tests expect the same 70 for a
  // refused opening. The text is the number, its meaning, the operation and the system error.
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
  // Edits say the list "is left as it is", while --sign and --verify say "the list ... cannot be
  // read". In every case no downloader call is made, because the list is read before anything is
  // written.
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

  // A plain check of a list that cannot be read ends with 2 and tells the failure on the report,
  // as a missing list was told in the first test.
  FakeCheckerSystem system;
  system.readFailures.emplace(u"kez.csv", refused);
  EXPECT_EQ(run(system, {u"kez.csv"}), 2);
  EXPECT_NE(system.report.find("kez.csv: cannot be read: " + failure), std::string::npos)
      << system.report;
}

// One key, one block. The second call writes exactly what kez.csv.sig holds afterwards, so the
// file is the single write and nothing more. The third call is not looked at here.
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
  // "26 bytes" is the size of kList. The key is named by its sha256 fingerprint.
  EXPECT_TRUE(system.report.starts_with("kez.csv.sig: kez.csv (26 bytes) signed with the key "
                                        "sha256:"))
      << system.report;

  // The same signature holds for the public half of the signing key, ends with 2 for another key,
  // and the report names that fault as "another key".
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
  // --key given both as two words and in the "--key=" form adds a second key, so the file gets two
  // blocks.
  ASSERT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem", u"--key=other.pem"}), 0)
      << system.errors;
  // Each block gets its own report line: one opens the report and one follows a newline.
  const std::string line = "kez.csv.sig: kez.csv (26 bytes) signed with the key sha256:";
  EXPECT_TRUE(system.report.starts_with(line)) << system.report;
  EXPECT_NE(system.report.find("\n" + line), std::string::npos) << system.report;
  // The two-block file of this run. Its halves are looked for below, after later runs have dropped
  // blocks.
  const std::string both = system.files[u"kez.csv.sig"];
  for (const char16_t* key : {u"key.pub.pem", u"other.pub.pem"}) {
    EXPECT_EQ(run(system, {u"--verify", u"kez.csv", u"--public-key", key}), 0) << system.report;
  }

  // Each run keeps the blocks before it, until the file is full; then the oldest go.
  for (std::size_t blocks = 3; blocks <= 9; ++blocks) {
    // The report is cleared on every run, so "left out" is looked for in that run's output alone.
    system.report.clear();
    // Each run signs with key.pem and keeps the file it is about to replace. The file grows by one
    // block a run: 2 blocks become 3, and so on. At the ninth block one old block has to go.
    ASSERT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem", u"--keep", u"kez.csv.sig"}),
              0)
        << system.errors;
    const std::string written = system.files[u"kez.csv.sig"];
    std::size_t count = 0;
    // Counts the header lines. The search starts again one byte after each match, so each header
    // is counted once.
    for (std::size_t at = written.find("quibex-list-signature 1\n"); at != std::string::npos;
         at = written.find("quibex-list-signature 1\n", at + 1)) {
      ++count;
    }
    // Worked through: with blocks = 9, eight blocks were kept before the run and one new block is
    // added, which makes 9. Only 8 fit, so min gives 8, and only that run's report says "left
    // out".
    EXPECT_EQ(count, std::min<std::size_t>(blocks, 8));
    EXPECT_LE(written.size(), downloader::kSignatureMaxBytes);
    EXPECT_EQ(system.report.find("left out") != std::string::npos, blocks > 8) << system.report;
  }
  // The last run's report gives the limit, after the file name that its line starts with.
  EXPECT_NE(system.report.find(": a signature file holds at most 8 blocks\n"), std::string::npos)
      << system.report;
  // The two blocks of the first run were the oldest, and the last went first.
  EXPECT_EQ(system.files[u"kez.csv.sig"].find(both.substr(both.size() / 2)), std::string::npos);
  // key.pem's block from the first run is still there, because only one block was dropped.
  EXPECT_NE(system.files[u"kez.csv.sig"].find(both.substr(0, both.size() / 2)),
            std::string::npos);
  // With it went the other key's one block.
  EXPECT_EQ(run(system, {u"--verify", u"kez.csv", u"--public-key", u"other.pub.pem"}), 2);
  // The file still holds blocks by key.pem. other.pub.pem finds none of its own, so the fault is
  // "another key".
  EXPECT_NE(system.report.find("kez.csv: signature: another key: "), std::string::npos)
      << system.report;
}

// Refusals that come before anything is signed. copy.pem holds the same key as key.pem under
// another name, so a repeated key is found by what the file holds, not by its name. Nine --key
// words are refused by the count even though every one names the same file; the count is the first
// line on the error stream. --keep naming the list itself fails on the header line. A private key
// given to --verify is no public key. The rest make no command, so they end with usage.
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
  // Each row starts from a new system with every key file in place, and no row leaves a
  // kez.csv.sig behind.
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
  // The PKCS #8 form is made with the openssl command-line tool, so the test needs it on the path.
  // The folder name carries the process id so that runs at the same time do not meet. TempDir ends
  // with a separator, so the name is added directly.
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
  // The folder is removed once the key is read; the checker reads only the fake system's copy.
  std::filesystem::remove_all(folder);
  system.files[u"key.pub.pem"] = keyFile("publisher.pub.pem");
  // A public key that was never converted verifies the signature made with the PKCS #8 private
  // key, so both forms give the same key.
  ASSERT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem"}), 0) << system.errors;
  EXPECT_EQ(run(system, {u"--verify", u"kez.csv", u"--public-key", u"key.pub.pem"}), 0)
      << system.report;
}

// The signature's commit fails. The partly saved file is discarded as the last call, no
// kez.csv.sig is left in the fake's files, and only the error stream tells of it.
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

// What keeps a publisher's file from being replaced is found by the system before anything is
// made; the checker says it in the same words on every system, of the list and of the signature,
// in text and in JSON.
TEST(CheckerCore, AFileThatIsKeptIsToldWhyAndNothingIsMade) {
  using downloader::KeptFile;
  // Each reason is followed by the fixed words the checker tells. For an edit they come after
  // "it"; for a signature, after the signature file's name.
  const struct {
    KeptFile reason;
    std::string why;
  } cases[] = {
      {KeptFile::SymbolicLink,
       " is a symbolic link, which quibex-list neither replaces nor writes through: name the file "
       "it links to"},
      {KeptFile::ReadOnly,
       " is read-only, and quibex-list replaces no read-only file: make it writable first"},
      {KeptFile::OwnerNotKept,
       " belongs to an owner or group that this user cannot give the file that replaces it: run "
       "quibex-list as its owner"},
  };
  for (const auto& testCase : cases) {
    for (const bool json : {false, true}) {
      FakeCheckerSystem system;
      system.files[u"kez.csv"] = kList;
      system.files[u"key.pem"] = keyFile("publisher.pem");
      // The refusal is set before any run, so both the edit and the signing meet it before their
      // first saving call.
      system.downloaderSystem.script.replacementRefusal =
          downloader::ReplacementRefused(testCase.reason, 1, "kez.csv");
      std::vector<std::u16string> set = {u"--set", u"kez.csv", u"Viewer", u"2.0"};
      std::vector<std::u16string> sign = {u"--sign", u"kez.csv", u"--key", u"key.pem"};
      if (json) {
        set.insert(set.begin(), u"--format=json");
        sign.insert(sign.begin(), u"--format=json");
      }
      // The edit runs first and the signing second, on the same system. In text mode both refusals
      // therefore pile up on one error stream, in that order.
      EXPECT_EQ(run(system, set), 2);
      if (json) {
        const nlohmann::json document = nlohmann::json::parse(system.json);
        EXPECT_EQ(document["edit"]["written"], false);
        EXPECT_EQ(document["edit"]["refusal"], "it" + testCase.why);
        // Cleared so that the signing run's JSON is parsed on its own.
        system.json.clear();
      }
      EXPECT_EQ(run(system, sign), 2);
      if (json) {
        EXPECT_EQ(nlohmann::json::parse(system.json)["error"], "kez.csv.sig" + testCase.why);
      } else {
        EXPECT_EQ(system.errors, "quibex-list: kez.csv is left as it is: it" + testCase.why +
                                     "\nquibex-list: kez.csv.sig" + testCase.why + "\n");
      }
      // Neither run made a saving call: the refusal comes before create.
      EXPECT_EQ(system.downloaderSystem.calls, Calls{});
      EXPECT_EQ(system.files[u"kez.csv"], kList);
      EXPECT_EQ(system.files.count(u"kez.csv.sig"), 0u);
    }
  }
}

// A --remove of an application that the list does not hold changes nothing and writes nothing.
TEST(CheckerCore, ARemoveThatChangesNothingWritesNothing) {
  // An application that is not listed ends with 0 and makes no saving call. The report says
  // nothing changed.
  FakeCheckerSystem system;
  system.files[u"kez.csv"] = kList;
  EXPECT_EQ(run(system, {u"--remove", u"kez.csv", u"Paint"}), 0) << system.errors;
  EXPECT_EQ(system.downloaderSystem.calls, Calls{});
  EXPECT_EQ(system.report, "kez.csv: [Paint] is not listed: nothing changed\n");
  EXPECT_EQ(system.errors, "");
}

// --fetch fetches from the settings that the entry point handed over, on the downloader's system.
TEST(CheckerCore, AFetchedListIsCheckedUnderItsAddress) {
  FakeCheckerSystem system;
  // The fetched body arrives in two chunks that split the first record after its comma, so the
  // record has to be joined across chunks.
  system.downloaderSystem.script.chunks = {"Editor,", "3.2.1\r\n"};
  EXPECT_EQ(run(system, {u"--fetch"}), 0) << system.report;
  EXPECT_TRUE(system.report.starts_with("https://lists.example/kez.csv, read in UTF-8:\n"
                                        "line 1: [Editor] [3.2.1]\n"))
      << system.report;
  // The fetch records its requests in fetchCalls. Calls, which records saving, stays empty because
  // a fetch writes no file.
  EXPECT_EQ(system.downloaderSystem.calls, Calls{});
}

TEST(CheckerCore, AFailedFetchIsToldWithTheDownloadersFailure) {
  FakeCheckerSystem system;
  // Connection failure with system code 7. The text gives the failure number 4, the kind name, the
  // downloader's own meaning for it, the system code and the detail.
  system.downloaderSystem.script.fetchFailure =
      DownloaderError(DownloadFailure::Connection, 7, "connection refused");
  EXPECT_EQ(run(system, {u"--fetch"}), 2);
  EXPECT_EQ(system.report,
            "https://lists.example/kez.csv: cannot be fetched: failure 4 (connection, " +
                std::string(downloader::kindMeaning(DownloadFailure::Connection)) +
                "), system code 7: connection refused\n");

  // The same failure in JSON, on a new system, so the text run's output does not mix in. number,
  // kind and detail are separate fields beside the list's address.
  FakeCheckerSystem json;
  json.downloaderSystem.script.fetchFailure = system.downloaderSystem.script.fetchFailure;
  EXPECT_EQ(run(json, {u"--format=json", u"--fetch"}), 2);
  const nlohmann::json document = nlohmann::json::parse(json.json);
  EXPECT_EQ(document["url"], "https://lists.example/kez.csv");
  EXPECT_EQ(document["fetchFailure"]["number"], 4);
  EXPECT_EQ(document["fetchFailure"]["kind"], "connection");
  EXPECT_EQ(document["fetchFailure"]["detail"], "connection refused");
}

// --- The signature of a fetched list, and its expiry ---

// A day counted from today in UTC, as --expires takes it.
std::u16string dayAfterToday(int days) {
  // A day count of 0 gives today. The date is in the form that --expires takes, widened from ASCII
  // to the checker's words.
  return ascii(downloader::formatDate(downloader::todayUtc() + std::chrono::days(days)));
}

// The checker's files with the publisher's key pair and another public key, and the list kList
// served with the signature that --sign made for signedList, good through the day given.
struct SignedServer {
  // Signs signedList with key.pem, good through the day given, and then serves kList as the
  // fetched body, whatever was signed. A signedList other than kList thus gives a signature that
  // does not hold for what is fetched. The report and both call logs are cleared, so a test sees
  // only its own run.
  explicit SignedServer(int daysLeft, const std::string& signedList = kList) {
    system.files[u"kez.csv"] = signedList;
    system.files[u"key.pem"] = keyFile("publisher.pem");
    system.files[u"key.pub.pem"] = keyFile("publisher.pub.pem");
    system.files[u"other.pub.pem"] = keyFile("other.pub.pem");
    EXPECT_EQ(run(system, {u"--sign", u"kez.csv", u"--key", u"key.pem", u"--expires",
                           dayAfterToday(daysLeft)}),
              0)
        << system.errors;
    system.downloaderSystem.script.chunks = {kList};
    system.downloaderSystem.script.signature = system.files[u"kez.csv.sig"];
    system.report.clear();
    system.downloaderSystem.calls.clear();
    system.downloaderSystem.fetchCalls.clear();
  }
  // The text after the first "key " in the signature file, up to the end of that line. This is the
  // key's name as the signature file writes it, which reports and JSON are expected to repeat.
  std::string keyName() const {
    const std::string& file = system.files.at(u"kez.csv.sig");
    const std::size_t start = file.find("key ") + 4;
    return file.substr(start, file.find('\n', start) - start);
  }
  FakeCheckerSystem system;
};

// With --public-key, or with the key built in, the fetch checks the signature as the downloader
// does, and tells which key made it and through which day it holds; one that expires within the
// days of --expiry-warning (14 unless told) is a warning.
TEST(CheckerCore, AFetchedListsSignatureIsCheckedAndItsExpiryWarnedOf) {
  // A warning comes when fewer days are left than --expiry-warning (14 by default). 13 left warns
  // and 14 does not. A warning of 4 with 3 left warns; a warning of 3 with 3 left does not. 0
  // never warns, not even on the last day. 91 warns with 90 left. A warning ends with 1.
  const struct {
    const char* name;
    int daysLeft;
    std::vector<std::u16string> options;
    bool keyBuiltIn;
    int exitStatus;
  } cases[] = {
      {"far_off", 90, {u"--public-key", u"key.pub.pem"}, false, 0},
      {"built_in_key", 90, {}, true, 0},
      {"the_14th_day_after_today", 14, {u"--public-key", u"key.pub.pem"}, false, 0},
      {"the_13th_day_after_today", 13, {u"--public-key", u"key.pub.pem"}, false, 1},
      {"today", 0, {u"--public-key", u"key.pub.pem"}, false, 1},
      {"built_in_key_soon", 3, {}, true, 1},
      {"within_a_shorter_warning", 3, {u"--expiry-warning", u"4"}, true, 1},
      {"beyond_a_shorter_warning", 3, {u"--expiry-warning=3"}, true, 0},
      {"never_warned", 0, {u"--expiry-warning", u"0"}, true, 0},
      {"a_longer_warning", 90, {u"--expiry-warning", u"91"}, true, 1},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    downloader::FetchSettings built = settings();
    if (testCase.keyBuiltIn) built.listPublicKey = keyFile("publisher.pub.pem");
    // Kept in UTF-8 so it can be compared with the report's bytes.
    const std::string expires = encodeUtf8(dayAfterToday(testCase.daysLeft));
    for (const bool json : {false, true}) {
      // A new server for each format, so the text run's report is not in the JSON run's output.
      SignedServer server(testCase.daysLeft);
      FakeCheckerSystem& system = server.system;
      std::vector<std::u16string> words = {u"--fetch"};
      words.insert(words.end(), testCase.options.begin(), testCase.options.end());
      if (json) words.push_back(u"--format=json");
      EXPECT_EQ(run(system, words, built), testCase.exitStatus) << system.report << system.errors;
      // With a key, the list and its signature are both asked for in one session.
      EXPECT_EQ(system.downloaderSystem.fetchCalls,
                (Calls{"session 30000ms", "get https://lists.example/kez.csv",
                       "get https://lists.example/kez.csv.sig", "session closed"}));
      const std::string warning = "the signature expires at the end of " + expires + " (UTC), ";
      if (json) {
        const nlohmann::json signature = nlohmann::json::parse(system.json).at("signature");
        EXPECT_EQ(signature.at("file"), "https://lists.example/kez.csv.sig");
        EXPECT_EQ(signature.at("checked"), true);
        // A key that is built in names no key file, so keyFiles is an empty array.
        EXPECT_EQ(signature.at("keyFiles"), testCase.keyBuiltIn
                                                ? nlohmann::json::array()
                                                : nlohmann::json::array({"key.pub.pem"}));
        EXPECT_EQ(signature.at("holds"), true);
        EXPECT_EQ(signature.at("key"), server.keyName());
        EXPECT_EQ(signature.at("expires"), expires);
        EXPECT_EQ(signature.contains("warning"), testCase.exitStatus == 1);
        if (signature.contains("warning")) {
          EXPECT_TRUE(signature.at("warning").get<std::string>().starts_with(warning));
        }
      } else {
        // Which key checked the signature is named in the signature's report line.
        const std::string source =
            testCase.keyBuiltIn ? "the key built in" : "the key in key.pub.pem";
        EXPECT_NE(system.report.find("\nhttps://lists.example/kez.csv.sig: the signature holds: "
                                     "signed by " + server.keyName() + ", good through " +
                                     expires + " (UTC), checked with " + source + "\n"),
                  std::string::npos)
            << system.report;
        EXPECT_EQ(system.report.find("https://lists.example/kez.csv.sig: warning: " + warning) !=
                      std::string::npos,
                  testCase.exitStatus == 1)
            << system.report;
      }
    }
  }
}

// A list changed after it was signed, or signed by another key, fails the fetch with the
// downloader's own failure (12, signature), with --public-key as with the key built in.
TEST(CheckerCore, AFetchedListWhoseSignatureDoesNotHoldIsTheDownloadersFailure) {
  // "changed" signs another list than the one served, so the digest fails. "another_key" signs
  // kList but checks it with other.pub.pem. Either way the fetch fails as the downloader's failure
  // 12, with its own fault words.
  const struct {
    const char* name;
    std::string signedList;
    std::vector<std::u16string> options;
    bool keyBuiltIn;
    std::string fault;
  } cases[] = {
      {"changed", "Editor,3.2.0\r\n", {u"--public-key", u"key.pub.pem"}, false, "changed: "},
      {"changed_built_in", "Editor,3.2.0\r\n", {}, true, "changed: "},
      {"another_key", kList, {u"--public-key", u"other.pub.pem"}, false, "another key: "},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    downloader::FetchSettings built = settings();
    if (testCase.keyBuiltIn) built.listPublicKey = keyFile("publisher.pub.pem");
    SignedServer server(90, testCase.signedList);
    std::vector<std::u16string> words = {u"--fetch"};
    words.insert(words.end(), testCase.options.begin(), testCase.options.end());
    // A signature that does not hold ends the fetch with 2, not 1.
    EXPECT_EQ(run(server.system, words, built), 2);
    EXPECT_TRUE(server.system.report.starts_with(
        "https://lists.example/kez.csv: cannot be fetched: failure 12 (signature, " +
        std::string(downloader::kindMeaning(DownloadFailure::Signature)) + "): " +
        testCase.fault))
        << server.system.report;
  }
}

// --public-key replaces the built-in key: a checker built with another key checks as a
// downloader built with this one.
TEST(CheckerCore, APublicKeyGivenReplacesTheOneBuiltIn) {
  // The built-in key is other.pub.pem, which did not sign the list, so the fetch alone ends with
  // 2.
  downloader::FetchSettings built = settings();
  built.listPublicKey = keyFile("other.pub.pem");
  SignedServer server(90);
  EXPECT_EQ(run(server.system, {u"--fetch"}, built), 2);
  SignedServer again(90);
  // A new server, so the first run's output is gone. Naming the signing key with --public-key sets
  // the built-in key aside.
  EXPECT_EQ(run(again.system, {u"--fetch", u"--public-key", u"key.pub.pem"}, built), 0)
      << again.system.report;
}

// --public-key given more than once trusts every file's keys, any one of them enough, as a
// downloader built with all of them; the report names each file.
TEST(CheckerCore, SeveralPublicKeysAreTrustedTogether) {
  // other.pub.pem comes first and does not hold for this signature. key.pub.pem does, and one key
  // that holds is enough. The report and keyFiles keep the order in which the keys were given.
  downloader::FetchSettings built = settings();
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    SignedServer server(90);
    std::vector<std::u16string> words = {u"--fetch", u"--public-key", u"other.pub.pem",
                                         u"--public-key", u"key.pub.pem"};
    if (json) words.push_back(u"--format=json");
    EXPECT_EQ(run(server.system, words, built), 0) << server.system.report;
    if (json) {
      EXPECT_EQ(nlohmann::json::parse(server.system.json).at("signature").at("keyFiles"),
                nlohmann::json::array({"other.pub.pem", "key.pub.pem"}));
    } else {
      EXPECT_NE(server.system.report.find(
                    "checked with the keys in other.pub.pem, key.pub.pem\n"),
                std::string::npos)
          << server.system.report;
    }
  }
  // Only the wrong key is given, so no trusted key holds and the fetch ends with 2.
  SignedServer untrusted(90);
  EXPECT_EQ(run(untrusted.system, {u"--fetch", u"--public-key", u"other.pub.pem"}, built), 2);
}

// A checker without a key says so, and asks for the signature as the downloader would: one that
// is there, or one that could not be asked for, is a warning; a server that has none, or answers
// with something else, leaves the list's own status.
TEST(CheckerCore, AFetchWithoutAKeySaysWhetherASignatureIsThereUnchecked) {
  // "none" makes the fake answer with status 404. "another_page" answers with something that is
  // not a signature file. "there" holds only a header and a key line and is never checked, only
  // seen. "not_asked" fails the request itself, so present is null in JSON. Only the last two warn
  // and end with 1.
  const DownloaderError refused(DownloadFailure::Connection, 7, "connection refused");
  const struct {
    const char* name;
    std::optional<std::string> signature;
    std::optional<DownloaderError> failure;
    nlohmann::json present;
    std::string told;  // after "the signature is not checked: ...; "
    int exitStatus;
  } cases[] = {
      {"none", std::nullopt, std::nullopt, false,
       "no signature file is there (http-status (system code 404): the server answered with "
       "status 404)",
       0},
      {"another_page", "<html>not found</html>\n", std::nullopt, false,
       "no signature file is there (the answer is no signature file)", 0},
      {"there", "quibex-list-signature 1\nkey sha256:00\n", std::nullopt, true,
       "a signature file is there", 1},
      {"not_asked", std::nullopt, refused, nullptr,
       "whether a signature file is there cannot be told (connection (system code 7): "
       "connection refused)",
       1},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    for (const bool json : {false, true}) {
      FakeCheckerSystem system;
      system.downloaderSystem.script.chunks = {kList};
      system.downloaderSystem.script.signature = testCase.signature;
      system.downloaderSystem.script.signatureFailure = testCase.failure;
      std::vector<std::u16string> words = {u"--fetch"};
      if (json) words.push_back(u"--format=json");
      EXPECT_EQ(run(system, words), testCase.exitStatus);
      // Without a key the list is fetched in its own session, which is closed before a second
      // session asks for the signature.
      EXPECT_EQ(system.downloaderSystem.fetchCalls,
                (Calls{"session 30000ms", "get https://lists.example/kez.csv",
                       "session closed", "session 30000ms",
                       "get https://lists.example/kez.csv.sig", "session closed"}));
      if (json) {
        const nlohmann::json signature = nlohmann::json::parse(system.json).at("signature");
        EXPECT_EQ(signature.at("file"), "https://lists.example/kez.csv.sig");
        EXPECT_EQ(signature.at("checked"), false);
        EXPECT_EQ(signature.at("present"), testCase.present);
        EXPECT_EQ(signature.contains("warning"), testCase.exitStatus == 1);
        // The list is still read and checked in full: two records.
        EXPECT_EQ(nlohmann::json::parse(system.json).at("records").size(), 2u);
      } else {
        const std::string line = "https://lists.example/kez.csv.sig: the signature is not "
                                 "checked: this quibex-list has no key built in, and "
                                 "--public-key named none; " +
                                 testCase.told + "\n";
        // The signature line comes straight after the list's summary line.
        EXPECT_NE(system.report.find("\n2 records, 0 warnings\n" + line), std::string::npos)
            << system.report;
        EXPECT_EQ(system.report.find("kez.csv.sig: warning: ") != std::string::npos,
                  testCase.exitStatus == 1)
            << system.report;
      }
    }
  }
}

// A warning of the list itself and one of its signature end alike with 1; a list with warnings
// keeps its status.
TEST(CheckerCore, AListsWarningsAndItsSignaturesEndWithOne) {
  FakeCheckerSystem system;
  system.downloaderSystem.script.chunks = {"Editor,1\r\nEditor,2\r\n"};
  system.downloaderSystem.script.signature = "quibex-list-signature 1\n";
  EXPECT_EQ(run(system, {u"--fetch"}), 1);
  EXPECT_NE(system.report.find(":2: warning: "), std::string::npos) << system.report;
  EXPECT_NE(system.report.find(".sig: warning: "), std::string::npos) << system.report;
}

// A key that cannot be taken ends the fetch with 2 before any request is made. A missing file
// gives the read failure 53. A private key gives a hint of how to make the public half.
TEST(CheckerCore, APublicKeyThatCannotBeTakenRefusesTheFetchUnfetched) {
  const struct {
    const char* name;
    std::u16string file;
    std::string error;
  } cases[] = {
      {"missing", u"gone.pem",
       "quibex-list: the public key gone.pem cannot be read: failure 53 (file not found)"},
      {"private_key", u"key.pem",
       "quibex-list: key.pem holds no ECDSA P-256 public key (openssl ec -in key.pem -pubout "
       "-out public.pem makes one)\n"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    FakeCheckerSystem system;
    system.files[u"key.pem"] = keyFile("publisher.pem");
    system.downloaderSystem.script.chunks = {kList};
    EXPECT_EQ(run(system, {u"--fetch", u"--public-key", testCase.file}), 2);
    EXPECT_TRUE(system.errors.starts_with(testCase.error)) << system.errors;
    EXPECT_EQ(system.report, "");
    EXPECT_EQ(system.downloaderSystem.fetchCalls, Calls{});

    FakeCheckerSystem json;
    // The JSON run gets the same files on a new system.
    json.files = system.files;
    EXPECT_EQ(run(json, {u"--format=json", u"--fetch", u"--public-key", testCase.file}), 2);
    const nlohmann::json document = nlohmann::json::parse(json.json);
    EXPECT_EQ(document.at("file"), "https://lists.example/kez.csv");
    // The JSON error is the text error without its "quibex-list: " prefix and without any lines
    // after the first.
    EXPECT_TRUE(("quibex-list: " + document.at("error").get<std::string>())
                    .starts_with(testCase.error.substr(0, testCase.error.find('\n'))));
  }
}

// --verify tells the key and the expiry day as fields, and warns of an expiry as --fetch does.
TEST(CheckerCore, AVerifiedSignatureGivesItsKeyAndExpiryAndWarnsOfIt) {
  // --verify uses the same rule as --fetch: 13 days left warns under the default 14 but not under
  // 13, and 1 day left warns under 2.
  const struct {
    int daysLeft;
    std::vector<std::u16string> options;
    int exitStatus;
  } cases[] = {
      {30, {}, 0},
      {13, {}, 1},
      {13, {u"--expiry-warning", u"13"}, 0},
      {1, {u"--expiry-warning", u"2"}, 1},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.daysLeft);
    SignedServer server(testCase.daysLeft);
    FakeCheckerSystem& system = server.system;
    std::vector<std::u16string> words = {u"--verify", u"kez.csv", u"--public-key",
                                         u"key.pub.pem"};
    words.insert(words.end(), testCase.options.begin(), testCase.options.end());
    // The text run comes first; the JSON run below reads system.json, which this run left empty.
    EXPECT_EQ(run(system, words), testCase.exitStatus) << system.report;
    const std::string expires = encodeUtf8(dayAfterToday(testCase.daysLeft));
    EXPECT_TRUE(system.report.starts_with("kez.csv: the signature holds: signed by " +
                                          server.keyName() + ", good through " + expires +
                                          " (UTC), checked with the key in key.pub.pem\n"))
        << system.report;
    // The warning line follows the holds line, after a newline.
    EXPECT_EQ(system.report.find("\nkez.csv: warning: the signature expires at the end of " +
                                 expires) != std::string::npos,
              testCase.exitStatus == 1)
        << system.report;

    words.push_back(u"--format=json");
    EXPECT_EQ(run(system, words), testCase.exitStatus);
    const nlohmann::json document = nlohmann::json::parse(system.json);
    EXPECT_EQ(document.at("file"), "kez.csv");
    const nlohmann::json& signature = document.at("signature");
    EXPECT_EQ(signature.at("file"), "kez.csv.sig");
    EXPECT_EQ(signature.at("holds"), true);
    EXPECT_EQ(signature.at("key"), server.keyName());
    EXPECT_EQ(signature.at("expires"), expires);
    EXPECT_EQ(signature.at("keyFiles"), nlohmann::json::array({"key.pub.pem"}));
    EXPECT_EQ(signature.contains("warning"), testCase.exitStatus == 1);
  }
}

// A signature that does not hold has no key nor expiry of its own to tell; its fault is named.
TEST(CheckerCore, ASignatureThatDoesNotHoldHasNoExpiryField) {
  // Signs "Editor,0\r\n", then puts kList in its place. The signature file is left as it was, so
  // it no longer holds for the list.
  SignedServer server(30, "Editor,0\r\n");
  FakeCheckerSystem& system = server.system;
  system.files[u"kez.csv"] = kList;
  EXPECT_EQ(run(system, {u"--format=json", u"--verify", u"kez.csv", u"--public-key",
                         u"key.pub.pem"}),
            2);
  const nlohmann::json signature = nlohmann::json::parse(system.json).at("signature");
  // The run ends with 2. Only holds and the fault are told, because no key or expiry has been
  // proved.
  EXPECT_EQ(signature.at("holds"), false);
  EXPECT_EQ(signature.at("fault"), "changed");
  EXPECT_FALSE(signature.contains("expires"));
  EXPECT_FALSE(signature.contains("key"));
}

// --version names the build and the settings that --fetch uses, fetches nothing and reads no
// file.
TEST(CheckerCore, TheVersionTellsTheBuiltInSettings) {
  // The size limit 1048576 is the 1 << 20 of settings(). The deadline is its 30 seconds. What
  // follows "Public key: " depends on whether a key is built in.
  const std::string settingsLines =
      "List address: https://lists.example/kez.csv\n"
      "Deadline: 30 seconds for the whole fetch\n"
      "Size limit: 1048576 bytes\n"
      "Public key: ";
  // Named with a trailing underscore because unsigned is a C++ keyword. It has no key built in,
  // and the version line repeats the product name exactly as run() passes it.
  FakeCheckerSystem unsigned_;
  EXPECT_EQ(run(unsigned_, {u"--version"}), 0);
  EXPECT_EQ(unsigned_.report,
            "quibex-list 1.2.3, the version list checker of Star \"Pro\"; \u661F\u7A7A\n" +
                settingsLines +
                "none built in: --fetch checks a signature only with --public-key PUB.pem\n");
  EXPECT_EQ(unsigned_.errors, "");
  EXPECT_EQ(unsigned_.downloaderSystem.fetchCalls, Calls{});

  FakeCheckerSystem keyed;
  // Made only so that keyName() gives the publisher's key name. Its own system is not the one that
  // runs --version.
  SignedServer server(30);
  downloader::FetchSettings built = settings();
  built.listPublicKey = keyFile("publisher.pub.pem");
  EXPECT_EQ(run(keyed, {u"--version"}, built), 0);
  EXPECT_NE(keyed.report.find("\n" + settingsLines + server.keyName() +
                              " (--fetch checks the list's signature with it, as the downloader "
                              "does)\n"),
            std::string::npos)
      << keyed.report;
  // --version makes no request even with a key built in.
  EXPECT_EQ(keyed.downloaderSystem.fetchCalls, Calls{});
}

}  // namespace
}  // namespace quibex::checker
